# Installation (cmake --install) and the Debian package (cpack -G DEB).
# Both builds and the speech libraries they load lie together in
# lib/zarvo-voice: the CPU build starts the CUDA build from its own folder,
# and the speech library finds its back ends next to itself. bin/zarvo_voice
# points there. The desktop entry, the icons and the AppStream data go to
# the shared folders the desktop reads.
#
# Two components: `program` (the CPU build, everything a user needs) and
# `cuda` (the CUDA build and its back end, which only helps with an NVIDIA
# card and is large). The package is split the same way.

if(ZARVO_DEV_SERVER)
  # A program that loads its pages from a development server is no release.
  install(CODE "message(FATAL_ERROR \"ZARVO_DEV_SERVER builds are not installed\")")
  return()
endif()

set(ZARVO_APP_ID de.zarvo.voice)
set(ZARVO_PACKAGE_VERSION 0.1.6)  # the program's own version (lib/app_config)
set(ZARVO_INSTALL_DIR lib/zarvo-voice)
set(ZARVO_ICON_SIZES 16 24 32 48 64 128 256)

# The icon files are drawn by the program's own icon code.
add_executable(zarvo_write_icons ${PROJECT_SOURCE_DIR}/tools/write_icons.cpp)
target_link_libraries(zarvo_write_icons PRIVATE zarvo_voice_lib ZLIB::ZLIB)
set_target_properties(zarvo_write_icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZARVO_TOOLS_DIR})
set(ZARVO_ICON_DIR ${PROJECT_BINARY_DIR}/icons/hicolor)
set(ZARVO_ICON_FILES)
foreach(size ${ZARVO_ICON_SIZES})
  list(APPEND ZARVO_ICON_FILES ${ZARVO_ICON_DIR}/${size}x${size}/apps/${ZARVO_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${ZARVO_ICON_FILES}
  COMMAND zarvo_write_icons ${ZARVO_ICON_DIR} ${ZARVO_APP_ID} ${ZARVO_ICON_SIZES}
  DEPENDS zarvo_write_icons
  COMMENT "Drawing the program's icons"
  VERBATIM)
add_custom_target(zarvo_icons ALL DEPENDS ${ZARVO_ICON_FILES})

install(TARGETS zarvo_voice RUNTIME DESTINATION ${ZARVO_INSTALL_DIR} COMPONENT program)
file(GLOB ZARVO_SPEECH_CPU_BACKENDS ${ZARVO_SPEECH_LIB_DIR}/libggml-cpu-*.so)
install(FILES ${ZARVO_SPEECH_LIB_DIR}/libwhisper.so ${ZARVO_SPEECH_LIB_DIR}/libggml.so
              ${ZARVO_SPEECH_LIB_DIR}/libggml-base.so ${ZARVO_SPEECH_CPU_BACKENDS}
        DESTINATION ${ZARVO_INSTALL_DIR} COMPONENT program)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ../${ZARVO_INSTALL_DIR}/zarvo_voice \"\${bin}/zarvo_voice\" SYMBOLIC)
" COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ZARVO_APP_ID}.desktop DESTINATION share/applications COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ZARVO_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT program)
install(DIRECTORY ${ZARVO_ICON_DIR} DESTINATION share/icons COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/${ZARVO_APP_ID}.svg
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT program)

install(TARGETS zarvo-voice-cuda RUNTIME DESTINATION ${ZARVO_INSTALL_DIR} COMPONENT cuda)
install(FILES ${ZARVO_SPEECH_CUDA_BACKEND} DESTINATION ${ZARVO_INSTALL_DIR} COMPONENT cuda)

set(CPACK_PACKAGE_NAME zarvo-voice)
set(CPACK_PACKAGE_VERSION ${ZARVO_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR Zarvo)
set(CPACK_PACKAGE_CONTACT "Zarvo <support@zarvo.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Diktieren mit lokaler Spracherkennung")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program cuda)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME zarvo-voice)
set(CPACK_DEBIAN_CUDA_PACKAGE_NAME zarvo-voice-cuda)
# The Debian 12 libraries the program links against.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS
    "libarchive13, libbrotli1, libcairo2, libcurl4, libdbusmenu-glib4, libfmt9, libgdk-pixbuf-2.0-0, libglib2.0-0, \
libgtk-3-0, libicu72, libjavascriptcoregtk-4.1-0, libnotify4, libpulse0, libsecret-1-0, libsoup-3.0-0, libssl3, \
libstdc++6, libwebkit2gtk-4.1-0, libx11-6, libxfixes3, libxi6, libxres1, libxtst6, libzip4, zlib1g")
set(CPACK_DEBIAN_CUDA_PACKAGE_DEPENDS "zarvo-voice (= ${ZARVO_PACKAGE_VERSION})")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "Zarvo Dedev, the dictation program")
set(CPACK_COMPONENT_CUDA_DESCRIPTION "Zarvo Dedev for NVIDIA graphics cards")
include(CPack)
