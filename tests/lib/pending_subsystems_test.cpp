#include "lib/pending_subsystems.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "support/runtime_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo::lib {
namespace {

class PendingSubsystemsTest : public testing::RuntimeFixture {
 protected:
  PendingSubsystems pending = pending_subsystems();
};

// The dictation goes on with its own words; the pages see why nothing was
// reworked, in the form they read history entries.
TEST_F(PendingSubsystemsTest, PostProcessingHandsTheRawTextBackAsSkipped) {
  auto settings = core::default_settings();
  settings.gemini.model = "gemini-2.5-flash";
  log::LogCapture logs;
  const auto result = testing::run_task(
      runtime, pending.post_processor->nachbearbeiten_diktat("hallo welt", settings, llm::Auftrag::Befehl));

  EXPECT_EQ(result.text, "hallo welt");
  EXPECT_EQ(result.ausgang, llm::Ausgang::uebersprungen);
  const auto entry = nlohmann::json::parse(result.eintrag.json);
  EXPECT_EQ(entry["ergebnis"], "übersprungen");
  EXPECT_EQ(entry["auftrag"], "Befehl");
  EXPECT_EQ(entry["anbieter"], "gemini");
  EXPECT_EQ(entry["modell"], "gemini-2.5-flash");
  EXPECT_EQ(entry["grund"], result.grund.value());
  EXPECT_TRUE(entry["dauerMs"].is_null());
  EXPECT_EQ(entry["zeitlimitGerissen"], false);
  EXPECT_EQ(logs.with_message("Nachbearbeitung nicht enthalten, der Rohtext bleibt").size(), 1U);
}

TEST_F(PendingSubsystemsTest, NoAddOnAnswers) {
  EXPECT_EQ(testing::run_task(runtime, pending.addons->deliver_event("recording.started", {}, std::nullopt)),
            std::nullopt);
}

}  // namespace
}  // namespace zarvo::lib
