#pragma once
// Where the checkout and the build folder lie, and the helpers the build made
// for the tests. They come from one generated source rather than from compiler
// definitions, so that the compiler cache serves every test object to another
// checkout of the same commit.

namespace zarvo::testing::paths {

extern const char* const source_dir;
extern const char* const build_dir;
extern const char* const cuda_stubs_dir;
// The Debian packages, made by the acceptance suite's first test.
extern const char* const packages_dir;
extern const char* const file_saver;
extern const char* const fake_nvml;
extern const char* const fake_nvml_without_memory_info;
extern const char* const fake_nvml_card;

}  // namespace zarvo::testing::paths
