#pragma once
// Reading the program's environment variables.

#include <filesystem>
#include <optional>
#include <string>

namespace zarvo {

// A variable's value; unset and empty both count as not given, as XDG
// reads its variables.
std::optional<std::string> environment_value(const char* name);
std::optional<std::filesystem::path> environment_path(const char* name);

// A base address a variable points a service at (a local server in tests):
// trimmed and without its trailing slashes; unset or blank is not given.
std::optional<std::string> environment_base_address(const char* name);

}  // namespace zarvo
