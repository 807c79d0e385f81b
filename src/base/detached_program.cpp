/*
 * Starts a program through posix_spawn and returns its process id without waiting for it.
 */
#include "base/detached_program.hpp"

#include <spawn.h>

#include "base/c_string_list.hpp"

namespace zarvo {

std::expected<pid_t, int> start_detached_program(std::vector<std::string> argv, std::vector<std::string> environment) {
  const auto arguments = c_string_list(argv);
  const auto variables = c_string_list(environment);
  pid_t pid = 0;
  // posix_spawn returns its error number directly. `argv` must not be empty, since its first entry
  // is the path.
  if (const int failed =
          ::posix_spawn(&pid, argv.front().c_str(), nullptr, nullptr, arguments.data(), variables.data());
      failed != 0) {
    return std::unexpected(failed);
  }
  return pid;
}

}  // namespace zarvo
