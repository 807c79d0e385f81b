/*
 * Checks the default program lists and the comparison between a settings entry and the name of a
 * running program. That comparison also has to accept entries stored with an .exe ending.
 */
#include "core/config/program_names.hpp"

#include <gtest/gtest.h>

#include "core/config/settings.hpp"

namespace zarvo::core {
namespace {

TEST(ProgramNames, TheDefaultsNameTheLinuxPrograms) {
  const auto defaults = default_settings();
  EXPECT_EQ(defaults.input.typing_apps, std::vector<std::string>{"java"});
  EXPECT_EQ(defaults.gemini.auftrag_ziele, (std::vector<std::string>{"claude", "antigravity"}));
}

TEST(ProgramNames, AnEntryNamesItsProgramAndAStoredWindowsNameStillDoes) {
  struct Case {
    std::string_view entry;
    std::string_view exe;
    bool names;
  };
  // Case is ignored and a final .exe on the entry may be missing from the program name. The stored
  // javaw.exe stands for java and no longer for javaw, while claude.exe matches both claude and
  // claude.exe. Spaces are not trimmed.
  const Case cases[] = {
      {"java", "java", true},
      {"GEDIT", "gedit", true},
      // Settings written by a Windows build.
      {"javaw.exe", "java", true},
      {"JAVAW.EXE", "java", true},
      {"claude.exe", "claude", true},
      {"Antigravity.Exe", "antigravity", true},
      {"javaw.exe", "javaw", false},
      {"claude.exe", "claude.exe", true},
      // Only the whole name counts, and ".exe" alone names nothing.
      {"claude", "claude-desktop", false},
      {"java.exe2", "java", false},
      {".exe", "", false},
      {"gedit ", "gedit", false},
  };
  for (const auto& c : cases) EXPECT_EQ(names_program(c.entry, c.exe), c.names) << c.entry << " / " << c.exe;
}

}  // namespace
}  // namespace zarvo::core
