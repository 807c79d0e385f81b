#pragma once
// Starting a program that runs on without the program that started it: no
// pipes, no wait, and an environment of the caller's choosing.

#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

namespace zarvo {

// Starts `argv[0]` (a path; the search path is not asked) with `argv` and
// exactly `environment` ("NAME=value" each). The process id, or the
// system's error number.
std::expected<pid_t, int> start_detached_program(std::vector<std::string> argv, std::vector<std::string> environment);

}  // namespace zarvo
