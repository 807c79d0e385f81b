/*
 * Takes one speech state through its whole cycle: unloaded, loaded, loaded again, unloaded, and a
 * load that fails. The steps depend on one another, because the sink keeps its engine_status
 * events and the counts run on from step to step.
 */
#include <gtest/gtest.h>

#include "base/log.hpp"
#include "commands/engine.hpp"
#include "support/speech/speech_fixture.hpp"

namespace zarvo::commands {
namespace {

using EngineCommands = testing::SpeechFixture;

TEST_F(EngineCommands, LoadUnloadAndStatus) {
  // Marks the default test model as ready, so that the first load finds something to load.
  mark_ready(whisper_entry());
  auto speech = make_state();
  EXPECT_NE(get_engine_status(*speech).find("\"loaded\":false"), std::string::npos);

  const auto reply = testing::run_task(runtime_, load_engine(speech, sink_, settings_for()));
  ASSERT_TRUE(reply.has_value()) << reply.error().message();
  EXPECT_NE(reply->find("\"loaded\":true"), std::string::npos);
  auto events = sink_->named("engine_status");
  ASSERT_EQ(events.size(), 2U);
  EXPECT_NE(events[0].payload_json.find("\"loaded\":false"), std::string::npos);
  // The closing event and the reply carry the same text, so listeners and the caller see one
  // status.
  EXPECT_EQ(events[1].payload_json, *reply);

  // Already loaded for these settings: no load, two more events.
  log::LogCapture capture;
  ASSERT_TRUE(testing::run_task(runtime_, load_engine(speech, sink_, settings_for())).has_value());
  EXPECT_TRUE(capture.with_message("Modell geladen").empty());
  EXPECT_EQ(sink_->named("engine_status").size(), 4U);

  const auto unloaded = unload_engine(*speech, *sink_);
  EXPECT_NE(unloaded.find("\"loaded\":false"), std::string::npos);
  EXPECT_EQ(capture.with_message("Modell entladen").size(), 1U);
  EXPECT_EQ(sink_->named("engine_status").back().payload_json, unloaded);

  // A failed load still sends its second status and replies with the error.
  sink_->fail_next_emit();
  const auto failed = testing::run_task(runtime_, load_engine(speech, sink_, settings_for("large-v3-turbo")));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), ErrorKind::config_invalid);
  EXPECT_EQ(sink_->named("engine_status").size(), 6U);
}

}  // namespace
}  // namespace zarvo::commands
