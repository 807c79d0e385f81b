#include "lib/instance_handover.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_single_instance.hpp"

namespace zarvo::lib {
namespace {

TEST(InstanceHandover, AnAutostartOnlyAsksWhileAStartByHandShowsTheWindow) {
  EXPECT_EQ(instance_request({"zarvo_voice"}), kShowRequest);
  EXPECT_EQ(instance_request({"zarvo_voice", "--hidden"}), kPresentRequest);
}

// The first start takes the seat and serves the main window; a second
// start hands over, and the hidden main window of the first comes up.
TEST(InstanceHandover, TheSecondStartShowsTheRunningProgramsMainWindowAndEnds) {
  auto desktop = std::make_shared<platform::FakeDesktop>(app_config().windows, window_permissions());
  ASSERT_TRUE(desktop->hide("main"));
  platform::FakeSingleInstance instance;
  auto first = claim_instance(&instance, kShowRequest);
  ASSERT_FALSE(first.handed_over);
  ASSERT_NE(first.seat, nullptr);
  first.seat->serve([commands = running_program_commands(desktop)](std::string_view request) {
    return answer_instance_request(commands, request);
  });

  log::LogCapture logs;
  const auto second = claim_instance(&instance, kShowRequest);
  EXPECT_TRUE(second.handed_over);
  EXPECT_EQ(second.seat, nullptr);
  const auto handed = logs.with_message("Das Programm läuft bereits, dieser Start übergibt und endet");
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].field("antwort")->value, kDoneAnswer);
  desktop->run_posted();
  EXPECT_TRUE(desktop->window("main")->visible);
  EXPECT_TRUE(desktop->window("main")->focused);

  ASSERT_TRUE(desktop->hide("main"));
  EXPECT_TRUE(claim_instance(&instance, kPresentRequest).handed_over);
  desktop->run_posted();
  EXPECT_FALSE(desktop->window("main")->visible) << "an autostart leaves the window as it is";
}

TEST(InstanceHandover, AnUnknownRequestIsAnsweredAsSuchAndDoesNothing) {
  bool ran = false;
  const InstanceCommands commands{{"zeigen", [&] { ran = true; }}};
  EXPECT_EQ(answer_instance_request(commands, "diktat-start"), kUnknownAnswer);
  EXPECT_FALSE(ran);
  EXPECT_EQ(answer_instance_request(commands, "zeigen"), kDoneAnswer);
  EXPECT_TRUE(ran);
}

// Without a runtime folder, or with a running program that does not answer,
// the start goes on: a check that cannot be made never refuses a start.
TEST(InstanceHandover, ACheckThatCannotBeMadeLetsTheStartGoOn) {
  log::LogCapture logs;
  const auto alone = claim_instance(nullptr, kShowRequest);
  EXPECT_FALSE(alone.handed_over);
  EXPECT_EQ(
      logs.with_message("Kein Laufzeitverzeichnis (XDG_RUNTIME_DIR), ein zweiter Start wird nicht erkannt").size(), 1u);

  platform::FakeSingleInstance instance;
  auto first = claim_instance(&instance, kShowRequest);  // never serves
  const auto second = claim_instance(&instance, kShowRequest);
  EXPECT_FALSE(second.handed_over);
  EXPECT_EQ(logs.with_message("Prüfung auf ein laufendes Programm fehlgeschlagen, der Start geht weiter").size(), 1u);
}

}  // namespace
}  // namespace zarvo::lib
