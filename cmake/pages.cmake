# The pages built into the program: a small tool turns every file below a
# folder into a generated source with their table.
set(ZARVO_TOOLS_DIR ${PROJECT_BINARY_DIR}/tools)
set(ZARVO_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

add_executable(zarvo_embed_assets ${PROJECT_SOURCE_DIR}/tools/embed_assets.cpp)
target_compile_features(zarvo_embed_assets PRIVATE cxx_std_23)
target_include_directories(zarvo_embed_assets PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zarvo_embed_assets PRIVATE PkgConfig::BROTLI)
set_target_properties(zarvo_embed_assets PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZARVO_TOOLS_DIR})

# zarvo_embed(OUTPUT_NAME INPUT_DIR FUNCTION): a generated source with the
# table of every file below INPUT_DIR, rebuilt whenever one of them changes;
# its path is left in ${OUTPUT_NAME}_SOURCE.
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

# Without the built pages the program would open three blank windows.
foreach(page index.html voicebar.html bearbeiten.html)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/frontend/dist/${page})
    message(FATAL_ERROR "frontend/dist/${page} fehlt: erst die Seiten bauen (scripts/setup oder npm run build in frontend)")
  endif()
endforeach()
zarvo_embed(embedded_assets.cpp ${PROJECT_SOURCE_DIR}/frontend/dist zarvo::platform::embedded_assets)
set(ZARVO_EMBEDDED_PAGES ${embedded_assets.cpp_SOURCE})
