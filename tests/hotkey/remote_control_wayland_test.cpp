// The key tab's lines for sway, as a user who started the program from a
// folder of odd name puts them into sway's config: the headless sway of
// scripts/services/with-sway reloads them, the keys are pressed on a
// virtual keyboard, and the stand-in program at that path is called with
// the remote control's switches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hotkey/hook_combinations.hpp"
#include "hotkey/remote_control.hpp"
#include "platform/virtual_keys.hpp"
#include "platform/wayland_desktop.hpp"
#include "support/waiting.hpp"

namespace zarvo::hotkey {
namespace {

constexpr std::uint16_t kVkK = 0x4B;

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool sway_reload() { return std::system("swaymsg reload >/dev/null") == 0; }

// Puts sway's config back as the session had it.
class ExtendedSwayConfig {
 public:
  explicit ExtendedSwayConfig(std::filesystem::path path) : path_(std::move(path)), original_(file_text(path_)) {}
  ~ExtendedSwayConfig() {
    std::ofstream(path_, std::ios::trunc) << original_;
    (void)sway_reload();
  }
  bool add(const std::vector<std::string>& lines) {
    std::ofstream out(path_, std::ios::app);
    for (const auto& line : lines) out << line << "\n";
    out.close();
    return out && sway_reload();
  }

 private:
  std::filesystem::path path_;
  std::string original_;
};

TEST(SwayLines, APathWithSpacesAndQuotesStaysOneWordInSwaysExec) {
  testing::WaylandParts parts;
  ASSERT_TRUE(parts.ready());
  const char* runtime = std::getenv("ZARVO_SWAY_RUNTIME");
  const char* config = std::getenv("ZARVO_SWAY_CONFIG");
  ASSERT_TRUE(runtime && config) << "diese Tests laufen unter scripts/services/with-sway";

  // The compositor's user runs the stand-in and writes beside it.
  const std::filesystem::path calls = std::filesystem::path(runtime) / "fernbedienung-aufrufe";
  const std::filesystem::path folder = std::filesystem::path(runtime) / "Zarvo Dedev's \"Bau\"; $HOME";
  std::filesystem::create_directories(folder);
  const auto program = folder / "zarvo_voice";
  std::ofstream(program) << "#!/bin/sh\necho \"$#:$1\" >> '" << calls.string() << "'\n";
  using std::filesystem::perms;
  for (const auto& path : {folder, program}) {
    std::filesystem::permissions(
        path, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec);
  }

  core::HotkeySettings keys;
  keys.dictation = "Ctrl+Alt+K";
  keys.toggle.reset();
  keys.prompt.reset();
  const auto word = remote_control_program(program, "/nonexistent");
  ASSERT_NE(word, std::string(kRemoteProgram));
  ExtendedSwayConfig sway(config);
  ASSERT_TRUE(sway.add(sway_binding_lines(hook_combinations(keys).value(), word)));

  const platform::KeyInput press[] = {platform::key_down(platform::kVkControl), platform::key_down(platform::kVkMenu),
                                      platform::key_down(kVkK)};
  ASSERT_EQ(parts.keys->send(press), std::size(press));
  ASSERT_TRUE(testing::wait_until([&] { return file_text(calls) == "1:--diktat-start\n"; })) << file_text(calls);
  const platform::KeyInput release[] = {platform::key_up(kVkK), platform::key_up(platform::kVkMenu),
                                        platform::key_up(platform::kVkControl)};
  ASSERT_EQ(parts.keys->send(release), std::size(release));
  EXPECT_TRUE(testing::wait_until([&] { return file_text(calls) == "1:--diktat-start\n1:--diktat-stop\n"; }))
      << file_text(calls);
  std::filesystem::remove_all(folder);
  std::filesystem::remove(calls);
}

}  // namespace
}  // namespace zarvo::hotkey
