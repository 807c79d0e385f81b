# The signal-tone clips, which a small tool synthesises at build time.
add_executable(zarvo_make_signal_tones ${PROJECT_SOURCE_DIR}/tools/signal_tones/make_signal_tones.cpp)
target_compile_features(zarvo_make_signal_tones PRIVATE cxx_std_23)
set_target_properties(zarvo_make_signal_tones PROPERTIES ZARVO_UNINSTRUMENTED ON)
set(ZARVO_SIGNAL_TONE_CLIPS ${PROJECT_BINARY_DIR}/generated/audio/signalton_clips.cpp)
add_custom_command(
  OUTPUT ${ZARVO_SIGNAL_TONE_CLIPS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/audio
  COMMAND zarvo_make_signal_tones ${ZARVO_SIGNAL_TONE_CLIPS}
  DEPENDS zarvo_make_signal_tones
  COMMENT "Synthesising the signal-tone clips")
target_sources(zarvo_voice_lib PRIVATE ${ZARVO_SIGNAL_TONE_CLIPS})
