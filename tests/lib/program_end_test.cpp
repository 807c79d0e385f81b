#include "lib/program_end.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/log.hpp"
#include "llm/antigravity_vorheizen.hpp"
#include "support/child_processes.hpp"
#include "support/stand_in_tools.hpp"
#include "support/waiting.hpp"

namespace zarvo::lib {
namespace {

using testing::run_task;

class ProgramEnd : public testing::StandInTools {};

// A pre-warmed Antigravity waits for its prompt with a helper of its own;
// the program's end runs no destructor, so only the end's own step can stop
// them. Its group is gone afterwards, the pre-warm slot still holding it.
TEST_F(ProgramEnd, APreWarmedProviderAndItsHelperDoNotOutliveTheProgram) {
  tool("agy", recording("sleep 600 &\necho $! > \"$ZARVO_RECORD.helper\"\ncat > /dev/null\n"));
  core::Settings settings;
  settings.gemini.enabled = true;
  settings.gemini.keep_cli_warm = true;
  settings.gemini.provider = core::Anbieter::antigravity;
  llm::VorheizSlot slot;
  run_task(runtime, llm::antigravity_vorheizen(std::nullopt, slot, settings));
  ASSERT_TRUE(slot.inhalt);
  ASSERT_TRUE(testing::wait_until([&] { return !note(".helper").empty(); }));
  const int group = slot.inhalt->prozess.pid();
  const int helper = std::stoi(note(".helper"));
  ASSERT_FALSE(testing::process_gone(helper));

  log::LogCapture logs;
  end_program_work(nullptr);

  EXPECT_TRUE(testing::wait_until([&] { return testing::process_group_gone(group); }));
  EXPECT_TRUE(testing::wait_until([&] { return testing::process_gone(helper); }));
  const auto ended = logs.with_message("Hilfsprogramme beendet");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].field("anzahl")->value, "1");
  slot.inhalt.reset();  // reaps the leader, as a later start would not need to
}

}  // namespace
}  // namespace zarvo::lib
