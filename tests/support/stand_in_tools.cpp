/*
 * Points the environment at a fresh folder, lets tests put scripts there as tools, and reads back
 * what those scripts noted. A mark set in the environment is inherited by what the tools start,
 * which lets the end of the test find leftover processes.
 */
#include "support/stand_in_tools.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/child_processes.hpp"
#include "support/waiting.hpp"

namespace zarvo::testing {

void StandInTools::SetUp() {
  RuntimeFixture::SetUp();
  std::filesystem::create_directories(bin());
  env.set("PATH", bin().string() + ":/usr/bin:/bin");
  env.set("APPDATA", roaming().string());
  env.set("LOCALAPPDATA", local().string());
  // Environment names are case-sensitive here, so both spellings are cleared.
  env.set("NPM_CONFIG_PREFIX", std::nullopt);
  env.set("npm_config_prefix", std::nullopt);
  env.set("ZARVO_RECORD", record().string());
  // The folder's name is unique to this test.
  mark_ = root.path().filename().string();
  env.set("ZARVO_STAND_IN_MARK", mark_);
  // Children that exist before the test starts must not count against it.
  earlier_children_ = children_of_this_process();
}

void StandInTools::TearDown() {
  EXPECT_TRUE(wait_until([&] { return children_besides(earlier_children_).empty(); }))
      << "a tool process was left behind or not reaped";
  // Searching by environment also finds grandchildren, which are not in this process's own list of
  // children.
  EXPECT_TRUE(wait_until([&] { return processes_with_environment("ZARVO_STAND_IN_MARK=" + mark_).empty(); }))
      << "a process a tool started outlived it";
}

std::filesystem::path StandInTools::tool(std::string_view name, std::string_view body) const {
  return write_script(bin(), name, body);
}

std::string StandInTools::note(std::string_view suffix) const {
  std::ifstream file(record().string() + std::string(suffix), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::size_t StandInTools::starts() const {
  std::istringstream lines(note(".starts"));
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) ++count;
  return count;
}

std::string StandInTools::recording(std::string_view then) {
  // The first three notes are overwritten and so describe the latest start; ".starts" gains one
  // line per start, which starts() counts.
  return "printf '%s\\n' \"$@\" > \"$ZARVO_RECORD.args\"\npwd > \"$ZARVO_RECORD.pwd\"\n"
         "echo \"$AGY_CLI_DISABLE_AUTO_UPDATE\" > \"$ZARVO_RECORD.env\"\n"
         "echo $$ >> \"$ZARVO_RECORD.starts\"\n" +
         std::string(then);
}

}  // namespace zarvo::testing
