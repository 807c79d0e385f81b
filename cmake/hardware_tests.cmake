# Stand-ins for the NVIDIA Management Library, loaded by the hardware tests
# in its place: one with every entry point the report uses, one without the
# memory query.
foreach(variant IN ITEMS full without_memory_info)
  add_library(zarvo_fake_nvml_${variant} SHARED ${PROJECT_SOURCE_DIR}/tests/hardware/fake_nvml/fake_nvml.cpp)
  set_target_properties(zarvo_fake_nvml_${variant} PROPERTIES CXX_VISIBILITY_PRESET hidden)
endforeach()
target_compile_definitions(zarvo_fake_nvml_without_memory_info PRIVATE FAKE_NVML_WITHOUT_MEMORY_INFO)

# The unit-test executable is defined after the modules' files are read.
function(zarvo_hand_fake_nvml_to_tests)
  add_dependencies(zarvo_tests_unit zarvo_fake_nvml_full zarvo_fake_nvml_without_memory_info)
  target_compile_definitions(zarvo_tests_unit PRIVATE
    ZARVO_FAKE_NVML="$<TARGET_FILE:zarvo_fake_nvml_full>"
    ZARVO_FAKE_NVML_WITHOUT_MEMORY_INFO="$<TARGET_FILE:zarvo_fake_nvml_without_memory_info>")
endfunction()
cmake_language(DEFER CALL zarvo_hand_fake_nvml_to_tests)
