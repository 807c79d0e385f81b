# Desktop framework on GTK 3 and WebKitGTK 4.1, tray, notifications, and the
# front-end files built into the library.

pkg_check_modules(ZARVO_SHELL REQUIRED IMPORTED_TARGET
  gtk+-3.0 webkit2gtk-4.1 dbusmenu-glib-0.4 libnotify)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(zarvo_voice_lib PUBLIC PkgConfig::ZARVO_SHELL nlohmann_json::nlohmann_json)

set(ZARVO_TOOLS_DIR ${PROJECT_BINARY_DIR}/tools)
set(ZARVO_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

add_executable(zarvo_embed_assets ${PROJECT_SOURCE_DIR}/tools/embed_assets.cpp)
target_include_directories(zarvo_embed_assets PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zarvo_embed_assets PRIVATE PkgConfig::BROTLI)
set_target_properties(zarvo_embed_assets PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZARVO_TOOLS_DIR})

# embed(OUTPUT_NAME INPUT_DIR FUNCTION): a generated source with the table of
# every file below INPUT_DIR, rebuilt whenever one of those files changes.
function(zarvo_embed output_name input_dir function)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${input_dir}/*)
  set(output ${ZARVO_GENERATED_DIR}/${output_name})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARVO_GENERATED_DIR}
    COMMAND zarvo_embed_assets ${input_dir} ${output} ${function}
    DEPENDS zarvo_embed_assets ${inputs}
    COMMENT "Embedding ${input_dir}"
    VERBATIM)
  set(${output_name}_SOURCE ${output} PARENT_SCOPE)
endfunction()

zarvo_embed(embedded_assets.cpp ${PROJECT_SOURCE_DIR}/frontend/dist zarvo::platform::embedded_assets)
target_sources(zarvo_voice_lib PRIVATE ${embedded_assets.cpp_SOURCE})

# The pages the tests load, small and committed with the tests.
zarvo_embed(fixture_assets.cpp ${PROJECT_SOURCE_DIR}/tests/platform/fixtures/dist zarvo::testing::fixture_assets)
add_library(zarvo_fixture_assets STATIC ${fixture_assets.cpp_SOURCE})
target_include_directories(zarvo_fixture_assets PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)

add_executable(zarvo_webview_probe ${PROJECT_SOURCE_DIR}/tools/webview_probe.cpp)
target_link_libraries(zarvo_webview_probe PRIVATE zarvo_voice_lib zarvo_fixture_assets)
set_target_properties(zarvo_webview_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZARVO_TOOLS_DIR})

# The test executables are defined after this file: link the fixture table
# and order the probe before them once the whole project is read.
function(zarvo_shell_test_links)
  foreach(label unit webview)
    if(TARGET zarvo_tests_${label})
      target_link_libraries(zarvo_tests_${label} PRIVATE zarvo_fixture_assets)
      add_dependencies(zarvo_tests_${label} zarvo_webview_probe)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zarvo_shell_test_links)
