# The program's own executable is what the end-to-end web-view tests start.
function(zarvo_program_before_its_tests)
  if(TARGET zarvo_voice AND TARGET zarvo_tests_webview)
    add_dependencies(zarvo_tests_webview zarvo_voice)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zarvo_program_before_its_tests)
