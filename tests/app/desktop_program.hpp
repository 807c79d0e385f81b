#pragma once
// The program as the user of a real desktop (scripts/services/with-sway,
// with-kwin, with-gnome) runs it: `setpriv` in front when the suite runs as
// root, the desktop's runtime folder, and its home handed to that user.
// gtest, then what Xlib's macros would break.
#include <gtest/gtest.h>

#include "acceptance/dictation_desktop.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace zarvo::testing {

// Whose desktop it is: the user (empty: the one running the suite), their
// runtime folder, and what else the desktop hands the programs it starts.
struct DesktopUser {
  std::string name;
  std::string runtime_dir;
  std::vector<std::string> environment = {};
};

// The desktop of with-kwin and with-gnome.
inline DesktopUser desktop_user() {
  return {environment_value("ZARVO_DESKTOP_USER"), environment_value("ZARVO_DESKTOP_RUNTIME")};
}

class DesktopProgram {
 public:
  explicit DesktopProgram(DesktopUser user = desktop_user())
      : user_(std::move(user)), program_(user_.name.empty() ? program_path() : "/usr/bin/setpriv") {}

  // Starts it and waits until its log holds a line with each of `ready`;
  // empty when it does, else what went wrong.
  std::string start(const std::string& settings,
                    const std::vector<std::vector<std::string>>& ready = {{"Erkennung aufgewärmt"}}) {
    if (auto missing = install_test_models(program_.data_dir()); !missing.empty()) return missing;
    program_.write_settings(settings);
    std::vector<std::string> arguments{program_path().string(), "--hidden"};
    if (!user_.name.empty()) {
      std::filesystem::permissions(program_.home().parent_path(), std::filesystem::perms::owner_all |
                                                                      std::filesystem::perms::group_exec |
                                                                      std::filesystem::perms::others_exec);
      if (std::system(("chown -R -h '" + user_.name + ":' '" + program_.home().string() + "'").c_str()) != 0)
        return "Das Heim liess sich nicht übergeben";
      arguments.insert(arguments.begin(), {"--reuid=" + user_.name, "--regid=" + user_.name, "--init-groups", "--"});
    }
    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + user_.runtime_dir};
    environment.insert(environment.end(), user_.environment.begin(), user_.environment.end());
    if (!program_.start(arguments, {}, environment)) return "Programm startet nicht";
    for (const auto& line : ready) {
      if (!program_.wait_for_log(line, 1, kDictationPatience))
        return "Programm wurde nicht bereit; sein Protokoll:\n" + program_.log_text();
    }
    return {};
  }

  // What a key binding's command runs: the remote control in the program's
  // home.
  std::string remote(const std::string& option) const {
    const auto home = program_.home();
    return "env HOME=" + home.string() + " XDG_CONFIG_HOME=" + (home / ".config").string() +
           " XDG_DATA_HOME=" + (home / ".local" / "share").string() + " " + program_path().string() + " " + option;
  }

  const RunningProgram& program() const { return program_; }
  std::size_t count(const std::vector<std::string>& parts) const { return program_.count(parts); }

 private:
  DesktopUser user_;
  RunningProgram program_;
};

}  // namespace zarvo::testing
