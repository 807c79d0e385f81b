/*
 * Checks how a start of the program learns that another one already runs and what it hands over to
 * it. A FakeSingleInstance is the seat both starts share: claim_instance takes it or sends a
 * request through it, and the function the holder gave to serve returns the answer. The tests with
 * a running program therefore claim first, serve second and send last, all in one process.
 * Requests for the window are checked after run_posted, while remote switches have reached the
 * connected RemoteKeys by the time send_remote_switch returns.
 */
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
  // The hidden start still sends a request, so it also ends when a program runs; the next test
  // shows that this request does not bring up a hidden window.
  EXPECT_EQ(instance_request({"zarvo_voice", "--hidden"}), kPresentRequest);
}

// The first start takes the seat and serves the main window; a second
// start hands over, and the hidden main window of the first comes up.
TEST(InstanceHandover, TheSecondStartShowsTheRunningProgramsMainWindowAndEnds) {
  auto desktop = std::make_shared<platform::FakeDesktop>(app_config().windows, window_permissions());
  // Hidden first, so that the visible window further down can only come from the second start's
  // request.
  ASSERT_TRUE(desktop->hide("main"));
  platform::FakeSingleInstance instance;
  auto first = claim_instance(&instance, kShowRequest);
  ASSERT_FALSE(first.handed_over);
  ASSERT_NE(first.seat, nullptr);
  // Serving is what makes the handover possible: a taken seat whose holder never serves gives no
  // answer, and the second claim would then go on as a start of its own.
  first.seat->serve([commands = running_program_commands(desktop, std::make_shared<RemoteKeys>())](
                        std::string_view request) { return answer_instance_request(commands, request); });

  // The capture begins after the first claim, so the single line expected below belongs to the
  // second start.
  log::LogCapture logs;
  const auto second = claim_instance(&instance, kShowRequest);
  EXPECT_TRUE(second.handed_over);
  EXPECT_EQ(second.seat, nullptr);
  const auto handed = logs.with_message("Das Programm läuft bereits, dieser Start übergibt und endet");
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].field("antwort")->value, kDoneAnswer);
  // The request has been answered by now, but the window changes only when the desktop runs what
  // was posted to it, so the checks have to come after this call.
  desktop->run_posted();
  EXPECT_TRUE(desktop->window("main")->visible);
  EXPECT_TRUE(desktop->window("main")->focused);

  // Hidden again because the request above left the window visible. The posted work runs before
  // this check too, otherwise a show that was posted by mistake would go unseen.
  ASSERT_TRUE(desktop->hide("main"));
  EXPECT_TRUE(claim_instance(&instance, kPresentRequest).handed_over);
  desktop->run_posted();
  EXPECT_FALSE(desktop->window("main")->visible) << "an autostart leaves the window as it is";
}

TEST(InstanceHandover, AnUnknownRequestIsAnsweredAsSuchAndDoesNothing) {
  bool ran = false;
  // The assignment in the lambda records the call and also returns true, which is the result that
  // answer_instance_request turns into kDoneAnswer.
  const InstanceCommands commands{{"zeigen", [&] { return ran = true; }}};
  EXPECT_EQ(answer_instance_request(commands, "diktat-start"), kUnknownAnswer);
  EXPECT_FALSE(ran);
  // The known request goes through the same table, which proves that the flag stayed false above
  // because of the name and not because the command could not run.
  EXPECT_EQ(answer_instance_request(commands, "zeigen"), kDoneAnswer);
  EXPECT_TRUE(ran);
}

// Without a match the result is std::nullopt and the start is an ordinary one. A match carries
// both the key event for the running program and the request text, which is the switch without its
// two dashes.
TEST(InstanceHandover, ARemoteSwitchAnywhereAfterTheProgramPathMakesAStartARemoteControl) {
  EXPECT_EQ(remote_switch({"zarvo_voice"}), std::nullopt);
  EXPECT_EQ(remote_switch({"zarvo_voice", "--hidden"}), std::nullopt);
  EXPECT_EQ(remote_switch({"--diktat-start"}), std::nullopt) << "the program path is no switch";
  // This begins with a valid switch but is longer, so a comparison by prefix would wrongly accept
  // it.
  EXPECT_EQ(remote_switch({"zarvo_voice", "--diktat-starten"}), std::nullopt);
  const struct {
    const char* option;
    hotkey::HotkeyEvent event;
    const char* request;
  } cases[] = {
      {"--diktat-start", hotkey::HotkeyEvent::Pressed, "diktat-start"},
      {"--diktat-stop", hotkey::HotkeyEvent::Released, "diktat-stop"},
      {"--diktat-umschalten", hotkey::HotkeyEvent::Toggled, "diktat-umschalten"},
      {"--bearbeiten", hotkey::HotkeyEvent::PromptPressed, "bearbeiten"},
  };
  for (const auto& c : cases) {
    // The switch stands behind --hidden, so a search that looked only at the first argument would
    // miss it.
    const auto found = remote_switch({"zarvo_voice", "--hidden", c.option});
    ASSERT_TRUE(found) << c.option;
    EXPECT_EQ(found->event, c.event) << c.option;
    EXPECT_EQ(found->request, c.request) << c.option;
  }
}

// The running program turns the remote control's requests into the events a
// physical key gives, in order, through the same sender as the hook's; the
// remote start itself never takes the seat.
TEST(InstanceHandover, RemoteSwitchesPressTheRunningProgramsKeysInOrder) {
  auto desktop = std::make_shared<platform::FakeDesktop>(app_config().windows, window_permissions());
  platform::FakeSingleInstance instance;
  auto running = claim_instance(&instance, kShowRequest);
  ASSERT_NE(running.seat, nullptr);
  const auto keys = std::make_shared<RemoteKeys>();
  running.seat->serve([commands = running_program_commands(desktop, keys)](std::string_view request) {
    return answer_instance_request(commands, request);
  });

  // Nothing is connected to keys yet, so the program is reached but cannot take the event. That is
  // kRemoteRefused, as opposed to kRemoteNotRunning, where nobody answered.
  const auto before_session = send_remote_switch(&instance, *remote_switch({"zarvo_voice", "--diktat-start"}));
  EXPECT_EQ(before_session.exit_code, kRemoteRefused);
  EXPECT_NE(before_session.message.find("„--diktat-start“ abgelehnt"), std::string::npos) << before_session.message;

  std::vector<hotkey::HotkeyEvent> pressed;
  // The events are collected while each switch is being sent, so their order in the vector is the
  // order of the sends.
  keys->connect([&](hotkey::HotkeyEvent event) { pressed.push_back(event); });
  for (const char* option : {"--diktat-start", "--diktat-stop", "--diktat-umschalten", "--bearbeiten"}) {
    const auto outcome = send_remote_switch(&instance, *remote_switch({"zarvo_voice", option}));
    EXPECT_EQ(outcome.exit_code, 0) << option;
    EXPECT_EQ(outcome.message, "") << option;
  }
  // Four events, although five switches were sent: the --diktat-start refused before the
  // connection is not kept and delivered later.
  EXPECT_EQ(pressed, (std::vector{hotkey::HotkeyEvent::Pressed, hotkey::HotkeyEvent::Released,
                                  hotkey::HotkeyEvent::Toggled, hotkey::HotkeyEvent::PromptPressed}));
  EXPECT_TRUE(instance.seated());
}

TEST(InstanceHandover, ARemoteControlWithoutARunningProgramFailsWithAMessageAndStartsNothing) {
  platform::FakeSingleInstance instance;
  const auto remote = *remote_switch({"zarvo_voice", "--diktat-stop"});
  const auto alone = send_remote_switch(&instance, remote);
  EXPECT_EQ(alone.exit_code, kRemoteNotRunning);
  EXPECT_EQ(alone.message,
            "Zarvo Dedev läuft nicht, „--diktat-stop“ wurde nicht übergeben. Starte zuerst das Programm.");
  EXPECT_FALSE(instance.seated()) << "a remote control never becomes the program";

  // A null instance is allowed and gives the same exit code as an empty seat.
  EXPECT_EQ(send_remote_switch(nullptr, remote).exit_code, kRemoteNotRunning);

  // The result is kept in a variable although it is not read, since it holds the claim that the
  // next call has to run into.
  auto silent = claim_instance(&instance, kShowRequest);  // a program that never serves
  const auto unanswered = send_remote_switch(&instance, remote);
  EXPECT_EQ(unanswered.exit_code, kRemoteNotRunning);
  EXPECT_NE(unanswered.message.find("Das laufende Programm antwortet nicht), „--diktat-stop“ wurde nicht übergeben."),
            std::string::npos)
      << unanswered.message;
}

TEST(InstanceHandover, AnOlderProgramThatDoesNotKnowTheSwitchIsARefusal) {
  platform::FakeSingleInstance instance;
  auto running = claim_instance(&instance, kShowRequest);
  const InstanceCommands older{{"zeigen", [] { return true; }}};
  running.seat->serve([&](std::string_view request) { return answer_instance_request(older, request); });
  // The older program does answer, only with kUnknownAnswer, so the exit code is kRemoteRefused
  // and the message quotes that answer.
  const auto outcome = send_remote_switch(&instance, *remote_switch({"zarvo_voice", "--bearbeiten"}));
  EXPECT_EQ(outcome.exit_code, kRemoteRefused);
  EXPECT_NE(outcome.message.find("Antwort „unbekannt“"), std::string::npos) << outcome.message;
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
  // The seat is taken but nobody answers, so nothing was handed over and ending here would leave
  // the user without a program.
  const auto second = claim_instance(&instance, kShowRequest);
  EXPECT_FALSE(second.handed_over);
  EXPECT_EQ(logs.with_message("Prüfung auf ein laufendes Programm fehlgeschlagen, der Start geht weiter").size(), 1u);
}

}  // namespace
}  // namespace zarvo::lib
