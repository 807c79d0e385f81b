# The speech library: prebuilt whisper.cpp 1.8.3 and ggml, staged by
# scripts/setup (scripts/setup.d/30-speech.sh) into .deps/speech/lib together
# with the generated test models. Configuring only checks that they are there.
set(ZARVO_SPEECH_DIR ${PROJECT_SOURCE_DIR}/.deps/speech)
set(ZARVO_SPEECH_LIB_DIR ${ZARVO_SPEECH_DIR}/lib)
if(NOT EXISTS ${ZARVO_SPEECH_LIB_DIR}/libwhisper.so)
  message(FATAL_ERROR "speech: ${ZARVO_SPEECH_LIB_DIR} holds no whisper.cpp libraries; run scripts/setup first")
endif()

# The CUDA build's back end, loaded at run time only (it needs NVIDIA's
# libraries, which the machine may lack).
set(ZARVO_SPEECH_CUDA_BACKEND ${ZARVO_SPEECH_DIR}/cuda/libggml-cuda.so)
if(NOT EXISTS ${ZARVO_SPEECH_CUDA_BACKEND})
  message(FATAL_ERROR "speech: ${ZARVO_SPEECH_CUDA_BACKEND} is missing; run scripts/setup first")
endif()

foreach(name whisper ggml ggml-base)
  add_library(zarvo_speech_${name} SHARED IMPORTED)
  set_target_properties(zarvo_speech_${name} PROPERTIES
    IMPORTED_LOCATION ${ZARVO_SPEECH_LIB_DIR}/lib${name}.so
    IMPORTED_NO_SONAME TRUE)
  target_link_libraries(zarvo_voice_lib PUBLIC zarvo_speech_${name})
endforeach()

# Every executable finds the libraries (and, through them, the CPU back ends)
# in the staged folder.
set(CMAKE_BUILD_RPATH ${ZARVO_SPEECH_LIB_DIR})
set(CMAKE_INSTALL_RPATH "$ORIGIN")
