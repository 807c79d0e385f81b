#include "hotkey/remote_control.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hotkey/hook_combinations.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::hotkey {
namespace {

void make_program(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The key bindings call the bare name only where the search path finds
// this very program under it; a build or an unpacked folder gets its own
// path, quoted where the shell would split or read it.
TEST(RemoteControlProgram, TheBareNameOnlyWherePathFindsThisProgram) {
  const testing::TempDir folder;
  const auto installed = folder.path() / "bin" / "zarvo_voice";
  const auto build = folder.path() / "build" / "zarvo_voice";
  const auto cuda = folder.path() / "bin" / "zarvo-voice-cuda";
  const auto spaced = folder.path() / "Zarvo Dedev's \"neu\" $HOME `x`\\" / "zarvo_voice";
  for (const auto& path : {installed, build, cuda, spaced}) make_program(path);
  const auto linked = folder.path() / "links" / "zarvo_voice";
  std::filesystem::create_directories(linked.parent_path());
  std::filesystem::create_symlink(installed, linked);
  const std::string bin = (folder.path() / "bin").string();
  const std::string links = (folder.path() / "links").string();
  const std::string empty = (folder.path() / "empty").string();

  struct Case {
    std::filesystem::path self;
    std::string path_variable;
    std::string word;
  };
  const Case cases[] = {
      {installed, bin, "zarvo_voice"},
      {installed, empty + ":" + bin, "zarvo_voice"},
      {installed, links, "zarvo_voice"},  // PATH's entry links to this program
      {cuda, bin, "zarvo_voice"},         // the CPU build beside the CUDA build
      {build, bin, build.string()},
      {build, "", build.string()},
      {build, ":" + bin, build.string()},  // the working folder is no binding's
      {installed, empty, installed.string()},
      {spaced, bin,
       "\"" + (folder.path() / "Zarvo Dedev's \\\"neu\\\" \\$HOME \\`x\\`\\\\" / "zarvo_voice").string() + "\""},
      {{}, bin, "zarvo_voice"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(remote_control_program(c.self, c.path_variable), c.word) << c.self << " with PATH " << c.path_variable;
  }
}

// sway reads a config line once before it keeps the binding: the quoted
// word arrives escaped for that reading, a plain one as it is.
TEST(RemoteControlProgram, SwaysLinesCarryTheWordEscapedForItsConfigFile) {
  core::HotkeySettings settings;
  settings.dictation = "Ctrl+Alt+D";
  settings.toggle.reset();
  settings.prompt.reset();
  const auto combinations = hook_combinations(settings).value();
  EXPECT_EQ(sway_binding_lines(combinations, "/opt/zarvo/zarvo_voice"),
            (std::vector<std::string>{"bindsym --no-repeat Ctrl+Mod1+d exec /opt/zarvo/zarvo_voice --diktat-start",
                                      "bindsym --release Ctrl+Mod1+d exec /opt/zarvo/zarvo_voice --diktat-stop"}));
  EXPECT_EQ(sway_binding_lines(combinations, R"("/a b/it's \"q\"/zarvo_voice")")[0],
            R"(bindsym --no-repeat Ctrl+Mod1+d exec \"/a b/it\'s \\\"q\\\"/zarvo_voice\" --diktat-start)");
}

}  // namespace
}  // namespace zarvo::hotkey
