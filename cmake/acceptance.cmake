# The program-level tests start the program's own executable and type into
# the GTK text field of the x11 tests.
function(zarvo_acceptance_needs)
  if(TARGET zarvo_tests_acceptance)
    add_dependencies(zarvo_tests_acceptance zarvo_voice zarvo_gtk_entry)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zarvo_acceptance_needs)
