# The X11 desktop layer: hook, synthetic input, windows and clipboard.
pkg_check_modules(X11LIBS REQUIRED IMPORTED_TARGET x11 xi xtst xfixes)
target_link_libraries(zarvo_voice_lib PUBLIC PkgConfig::X11LIBS)

# A real GTK text field for the typing tests: it prints what it holds when it
# is closed.
pkg_check_modules(ZARVO_X11_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
add_executable(zarvo_gtk_entry ${PROJECT_SOURCE_DIR}/tests/platform/gtk_entry_window.cpp)
target_link_libraries(zarvo_gtk_entry PRIVATE PkgConfig::ZARVO_X11_GTK)
