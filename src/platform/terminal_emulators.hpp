#pragma once
// The programs that call themselves terminal emulators in their desktop
// entries (Categories holds "TerminalEmulator"), as the desktop's menus and
// its "open a terminal" setting know them. Holding a pseudo-terminal alone
// says little: IDEs, Emacs and file managers host shells in panels of their
// own windows, where the usual edit keys keep their meaning.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::platform {

class TerminalEmulators {
 public:
  // The applications folders of the XDG data folders, the user's first.
  static std::vector<std::filesystem::path> application_folders();
  explicit TerminalEmulators(const std::vector<std::filesystem::path>& folders);

  // `program` is the file name of a running program's image.
  bool declares(std::string_view program) const;

 private:
  std::vector<std::string> programs_;
};

}  // namespace zarvo::platform
