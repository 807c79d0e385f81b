// The remote control a compositor's key binding calls where the program
// sees no global keys: `zarvo_voice --diktat-start` and `--diktat-stop` of a
// second process, through the program's own executable in the private
// desktop of scripts/services/with-acceptance.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "acceptance/dictation_fixture.hpp"

#include <memory>
#include <string>

namespace zarvo::testing {
namespace {

struct RemoteRun {
  std::optional<int> exit_code;
  std::string stderr_text;
};

// One start of the executable with `option`, in the user's home of
// `running` (none: a home of its own, where no program runs).
RemoteRun run_remote(const std::string& option, const RunningProgram* running) {
  auto remote =
      running ? std::make_unique<RunningProgram>(program_path(), *running) : std::make_unique<RunningProgram>();
  if (!remote->start({option})) return {};
  const auto code = remote->wait_for_exit();
  return {code, remote->log_text()};
}

class RemoteControl : public Dictation {
 protected:
  static void SetUpTestSuite() { start_program(program_, R"({"method":"clipboard","onTargetChanged":"keep"})"); }
  static void TearDownTestSuite() { program_.reset(); }
  DictationProgram* running() override { return program_.get(); }
  static inline std::unique_ptr<DictationProgram> program_;
};

// Hold-to-talk by remote: the start records from the microphone as a press
// of the dictation key does, the stop ends it and the spoken text arrives
// in the window in front, which the remote-control processes never touched.
TEST_F(RemoteControl, StartAndStopOfASecondProcessRecordAndInsertTheSpokenText) {
  const TargetWindow window("gtk", "Diktatziel Fernbedienung");
  ASSERT_TRUE(window.active());
  const auto idle = program().idle_count();
  const auto recordings = program().recording_count();

  const auto started = run_remote("--diktat-start", &program().program());
  ASSERT_EQ(started.exit_code, 0) << started.stderr_text;
  EXPECT_EQ(started.stderr_text, "");
  ASSERT_TRUE(program().wait_for_count({"Zustandswechsel", "to=\"recording\""}, recordings + 1))
      << program().program().log_text();
  ASSERT_TRUE(speak());
  const auto stopped = run_remote("--diktat-stop", &program().program());
  ASSERT_EQ(stopped.exit_code, 0) << stopped.stderr_text;
  ASSERT_TRUE(program().wait_for_count({"Zustandswechsel", "to=\"idle\""}, idle + 1)) << program().program().log_text();

  expect_sentence_in(window);
  EXPECT_GE(program().count({"Hotkey-Ereignis weitergereicht", "event=\"Pressed\""}), 1u);
  EXPECT_EQ(program().count({"Das Programm läuft bereits"}), 0u) << "a remote control is no second program";
}

// A binding pressed while the program is not running: the command says so
// and ends, and no program is started in its place.
TEST(RemoteControlAlone, WithoutARunningProgramItEndsWithAGermanMessageAndStartsNothing) {
  require_acceptance_session();
  const auto remote = run_remote("--diktat-start", nullptr);
  EXPECT_EQ(remote.exit_code, 1);
  EXPECT_EQ(remote.stderr_text,
            "Zarvo Dedev läuft nicht, „--diktat-start“ wurde nicht übergeben. Starte zuerst das Programm.\n");
}

}  // namespace
}  // namespace zarvo::testing
