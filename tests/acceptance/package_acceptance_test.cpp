// The Debian package as a user gets it: built with cpack from this build (by
// the test acceptance_packages, as the build's owner: cpack writes into the
// build folder), unpacked into a clean folder tree, and the installed program started in the
// private desktop until its main window shows.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "acceptance/dictation_desktop.hpp"
#include "support/build_paths.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// Standard error is merged in, so a failing tool's message ends up in the text the tests compare.
// The exit code is dropped, and a pipe that can't be opened gives an empty string.
std::string output_of(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  return output;
}

// A file that can't be opened gives an empty text, not an error.
std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class InstalledProgram {
 public:
  explicit InstalledProgram(const fs::path& executable, const fs::path& log) {
    pid_ = fork();
    if (pid_ == 0) {
      // Makes the child the leader of a group numbered like its pid, so that the destructor's
      // kill(-pid_) also reaches helper processes that stay in the group.
      setpgid(0, 0);
      // The first open empties the log; the second one appends so as not to empty it again.
      std::freopen(log.c_str(), "w", stdout);
      std::freopen(log.c_str(), "a", stderr);
      execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and buffers inherited from
      // the test process, and running() soon turns false.
      _exit(127);
    }
  }
  ~InstalledProgram() {
    // After a failed fork pid_ is -1, and kill(-pid_) would then signal process 1.
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // With WNOHANG, 0 means the child still runs. An ended child gives its pid once and -1 from then
  // on, so both count as not running.
  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

TEST(Package, TheDebianPackageInstallsAndTheInstalledProgramShowsItsWindow) {
  require_acceptance_session();
  TempDir work;
  const fs::path packages = paths::packages_dir;
  const fs::path deb = packages / "zarvo-voice_0.1.6_amd64.deb";
  ASSERT_TRUE(fs::exists(deb)) << "kein Paket: ctest -L acceptance baut es mit dem Test acceptance_packages";
  EXPECT_TRUE(fs::exists(packages / "zarvo-voice-cuda_0.1.6_amd64.deb"));

  const auto info = output_of("dpkg-deb --info " + deb.string());
  EXPECT_NE(info.find("Package: zarvo-voice"), std::string::npos) << info;
  EXPECT_NE(info.find("libwebkit2gtk-4.1-0"), std::string::npos) << info;

  const fs::path root = work.path() / "root";
  // dpkg-deb prints nothing when it succeeds, so any text is a failure.
  ASSERT_EQ(output_of("dpkg-deb -x " + deb.string() + " " + root.string()), "");
  const fs::path usr = root / "usr";
  // Asserted first because read_symlink throws on anything but a link. The target is relative, so
  // the link leads into the unpacked tree and not to the machine's own /usr.
  ASSERT_TRUE(fs::is_symlink(usr / "bin" / "zarvo_voice"));
  EXPECT_EQ(fs::read_symlink(usr / "bin" / "zarvo_voice"), "../lib/zarvo-voice/zarvo_voice");
  for (const char* library : {"libwhisper.so", "libggml.so", "libggml-base.so"}) {
    EXPECT_TRUE(fs::exists(usr / "lib" / "zarvo-voice" / library)) << library;
  }
  const auto desktop_entry = file_text(usr / "share" / "applications" / "de.zarvo.voice.desktop");
  // The newline pins the end of the value: "Icon=de.zarvo.voice.png" would not match.
  EXPECT_NE(desktop_entry.find("Icon=de.zarvo.voice\n"), std::string::npos);
  EXPECT_NE(desktop_entry.find("StartupWMClass=de.zarvo.voice\n"), std::string::npos);
  EXPECT_NE(desktop_entry.find("Categories="), std::string::npos);
  EXPECT_TRUE(fs::exists(usr / "share" / "metainfo" / "de.zarvo.voice.metainfo.xml"));
  EXPECT_TRUE(fs::exists(usr / "share" / "icons" / "hicolor" / "scalable" / "apps" / "de.zarvo.voice.svg"));
  for (const char* size : {"16x16", "32x32", "48x48", "128x128", "256x256"}) {
    const auto icon = usr / "share" / "icons" / "hicolor" / size / "apps" / "de.zarvo.voice.png";
    // `file` looks at the content, so neither a missing icon nor another format named .png passes.
    EXPECT_NE(output_of("file " + icon.string()).find("PNG image data"), std::string::npos) << size;
  }

  // The installed program finds its libraries in its own folder, not in the
  // build's.
  const auto linked = output_of("ldd " + (usr / "lib" / "zarvo-voice" / "zarvo_voice").string());
  EXPECT_NE(linked.find((usr / "lib" / "zarvo-voice" / "libwhisper.so").string()), std::string::npos) << linked;
  EXPECT_EQ(linked.find("not found"), std::string::npos) << linked;

  const auto log = work.path() / "program.log";
  // Declared after `work`, so the program is ended before the folder with its log is removed.
  InstalledProgram program(usr / "bin" / "zarvo_voice", log);
  // xdotool may print warnings among the ids; a window is a line of digits.
  const auto first_window = [](const std::string& listing) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
      // "Warning: x" followed by "41943045" gives "41943045". The empty line needs its own test,
      // since it has no character that isn't a digit.
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) return line;
    }
    return std::string();
  };
  std::string window;
  // 600 pauses of 100 ms allow at least a minute for the window, while a program that has ended
  // fails the test at once with its log.
  for (int attempt = 0; attempt < 600 && window.empty(); ++attempt) {
    window = first_window(output_of("xdotool search --onlyvisible --class '^de\\.zarvo\\.voice$'"));
    if (window.empty()) {
      ASSERT_TRUE(program.running()) << file_text(log);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_FALSE(window.empty()) << "no window of the installed program\n" << file_text(log);
  // xprop prints the value in quotes; searching with them compares the whole title, not a part of
  // it.
  EXPECT_NE(output_of("xprop -id " + window + " WM_NAME").find("\"Zarvo Dedev\""), std::string::npos);
  EXPECT_NE(output_of("xprop -id " + window + " WM_CLASS").find("\"de.zarvo.voice\""), std::string::npos);
}

}  // namespace
}  // namespace zarvo::testing
