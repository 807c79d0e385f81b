#pragma once
// Whole files as bytes, for setting up and checking what a test wrote.

#include <filesystem>
#include <string>

namespace zarvo::testing {

// Empty when the file cannot be read.
std::string read_file(const std::filesystem::path& path);
// Replaces the file; throws when it cannot be written.
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace zarvo::testing
