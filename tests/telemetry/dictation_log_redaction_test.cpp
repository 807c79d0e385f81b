// The log lines come from the insertion and error-report code itself, so a
// field or message that starts to carry a program name is caught here
// without anyone having to remember the redaction.

#include <gtest/gtest.h>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

#include "addons/line_protocol.hpp"
#include "base/identifying.hpp"
#include "base/log.hpp"
#include "core/notify.hpp"
#include "input/insertion.hpp"
#include "input/insertion_fixture.hpp"
#include "input/target.hpp"
#include "support/recording_event_sink.hpp"
#include "support/session_fakes.hpp"
#include "support/temp_dir.hpp"
#include "telemetry/log_collection.hpp"
#include "telemetry/log_redaction.hpp"

namespace zarvo::telemetry {
namespace {

// The log text as one file of the log folder, through the whole collection
// of the support bundle.
std::string through_the_bundle(const std::string& log_text) {
  // The stream closes at its semicolon, so the text is on disk before the folder is collected.
  // With no file collected the result is empty, and a search for a forbidden name would then
  // succeed for nothing; that is why the tests also look for text that has to stay.
  const testing::TempDir folder;
  std::ofstream(folder.path() / "zarvo_voice.log", std::ios::binary) << log_text;
  const auto files = protokolldateien_sammeln(folder.path());
  return files.empty() ? std::string() : files.front().inhalt;
}

// Compared case-sensitively, in the form the log is expected to hold: the flyout's path says
// StartMenuExperienceHost.exe, the list has it in lower case.
constexpr std::array<std::string_view, 6> kNames{"gedit",    "kate",          "searchhost",
                                                 "explorer", "Shell_TrayWnd", "startmenuexperiencehost"};

// Runs the real insertion against fake windows and gathers whatever it logs on the way, from the
// capture of the target to the report of the outcome.
class DictationLog : public ::testing::Test {
 protected:
  // `at_start` is the window in front when the target is captured; `then` holds the answers the
  // fake gives afterwards, where an empty one means no window is known.
  void insert_into(const platform::ForegroundFacts& at_start, std::deque<std::optional<platform::ForegroundFacts>> then,
                   core::OnTargetChanged on_changed = core::OnTargetChanged::keep) {
    // The target is captured before the sequence is set. The other way round, the capture would be
    // answered from the sequence and a change of window could not be played.
    fake.windows.set_foreground(at_start);
    const auto start = input::capture_target(fake.windows);
    fake.windows.set_foreground_sequence(std::move(then));
    core::InputSettings options;
    options.on_target_changed = on_changed;
    const auto outcome = input::insertion_task(fake.parts(), fake.waits(), "Hallo", options, start);
    (void)input::report_insertion(events, outcome);
    // A failed insertion goes through the error report as well, so its log lines are part of the
    // test.
    if (!outcome) core::report_error(world.services()->report, outcome.error());
  }

  // Declared first, so the capture exists before the other members are made and outlives them.
  log::LogCapture logs;
  testing::FakeInsertionParts fake;
  testing::RecordingEventSink events;
  testing::session::SessionWorld world;
};

// Plays an unchanged window, a changed one, a flyout that goes away again, and a shell window as
// the target. Together the calls have to bring each of kNames into the log.
TEST_F(DictationLog, NamesNoProgramOrWindowOnceMasked) {
  using testing::window_facts;
  const auto gedit = window_facts(1, "/usr/bin/gedit");
  const auto kate = window_facts(2, "/usr/bin/kate");
  const auto flyout = window_facts(9, "C:\\Windows\\StartMenuExperienceHost.exe");
  const auto shell = window_facts(7, "/x/explorer.exe", false, "Shell_TrayWnd");
  insert_into(gedit, {gedit});
  insert_into(gedit, {kate});
  // The flyout is seen twice, then no window at all, then gedit is back in front.
  insert_into(gedit, {flyout, flyout, std::nullopt, gedit});
  insert_into(gedit, {window_facts(9, "/x/searchhost.exe")});
  insert_into(shell, {kate});
  insert_into(window_facts(1, "/usr/bin/gedit", true), {window_facts(1, "/usr/bin/gedit", true)});

  const auto raw = logs.text();
  // Without this a name that was never logged would pass the masked check below and prove nothing.
  for (const auto name : kNames)
    ASSERT_NE(raw.find(name), std::string::npos) << name << " was never logged in:\n" << raw;

  // Only the names may go: the sentence around them and the record of a successful insertion have
  // to survive.
  const auto masked = through_the_bundle(raw);
  for (const auto name : kNames) EXPECT_EQ(masked.find(name), std::string::npos) << name << " left in:\n" << masked;
  EXPECT_NE(masked.find("Beim Einfügen war <geschwärzt> vorn statt <geschwärzt>. Der Text wurde deshalb nicht"),
            std::string::npos);
  EXPECT_NE(masked.find("Text eingefügt"), std::string::npos) << "the records themselves stay";
}

// Every error whose text can name a program, a window, a device or what an
// add-on or a command-line tool said, and every field that carries such a
// value, whatever its name and message: none of the names reaches the bundle,
// while the user's own texts keep them, without marks.
TEST(IdentifyingValues, NoneReachesTheBundleWhateverCarriesIt) {
  // A made-up home folder whose last part occurs nowhere else, so finding it in the bundle can
  // only come from a home path.
  const std::string home = "/home/zarvo-probe";
  const char* old_home = std::getenv("HOME");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  const std::string kept_home = old_home ? old_home : "";
  ::setenv("HOME", home.c_str(), 1);
  // Each error is paired with a piece of its message as the user must read it, names included. The
  // second has quotes and a U+2069 character inside its names, which must not end the masking
  // early.
  const std::vector<std::pair<AppError, std::string_view>> errors{
      {AppError::target_changed("gedit", "kate", true), "Beim Einfügen war gedit vorn statt kate."},
      {AppError::target_changed("Mein \"Editor\"", "Zweites\u2069 Programm", false), "Mein \"Editor\""},
      {AppError::paste_not_fetched("libreoffice", UnfetchedClipboard::content_lost),
       "libreoffice hat den Text nicht aus der Zwischenablage geholt."},
      {AppError::typing_not_confirmed("thunderbird"), "thunderbird hat die getippten Zeichen nicht"},
      {AppError(ErrorKind::input_device_unavailable, "Rode NT-USB Mini"), "Rode NT-USB Mini"},
      {AppError(ErrorKind::gemini, "Codex: " + identifying("Konto alice@example.org gesperrt")), "alice@example.org"},
  };
  // Later words of a value are listed too, such as "Programm" and "Editor": a mask that stops at
  // the first space or quote would leave them behind.
  const std::vector<std::string_view> names{"gedit",       "kate",       "Editor",
                                            "Zweites",     "Programm",   "libreoffice",
                                            "thunderbird", "Rode",       "alice@example.org",
                                            "Max Muster",  "Headset",    "Geheimes Add-on",
                                            "agy-stderr",  "zarvo-probe"};
  log::LogCapture logs;
  for (const auto& [error, shown] : errors) {
    EXPECT_NE(error.message().find(shown), std::string::npos) << error.message();
    // Taking the marks out changes nothing, so message() held none to begin with.
    EXPECT_EQ(error.message(), without_identifying_marks(error.message())) << "the user reads no marks";
    EXPECT_EQ(to_ipc_error(error).message, error.message());
    log::error("zarvo_voice_lib::probe", "Fehler", {{"error", error}});
    // The same error under another field name: masking must not depend on the field being called
    // "error".
    log::warn("zarvo_voice_lib::probe", "Gemeldet", {{"anders", error}, {"kind", error.code()}});
  }
  const auto reply = addons::read_reply_line(R"({"id":1,"error":"Geheimes Add-on kaputt"})", 1);
  const auto* add_on_answer = std::get_if<Result<addons::AddonReply>>(&reply);
  // Both parts are needed before error() is used below: the line was read as a reply, and that
  // reply is a failure.
  ASSERT_TRUE(add_on_answer != nullptr && !*add_on_answer);
  log::info("zarvo_voice_lib::probe", "Anmeldung", {{"konto", log::Identifying{"Max Muster"}}});
  // Quotes and a backslash make the log writer escape the value, so the mask has to cover the
  // escaped form to its end.
  log::info("zarvo_voice_lib::probe", "Gerät", {{"gerät", log::Identifying{"Headset \"USB\" \\ x"}}});
  // Here the message itself carries the marked text, with no field around it.
  log::debug("zarvo_voice_lib::probe", identifying("agy-stderr: line with spaces"));
  log::info("zarvo_voice_lib::probe", "Datei", {{"datei", std::filesystem::path(home) / "Dokumente" / "a.txt"}});
  // Nothing marks this path; it can only be recognised by the home folder it begins with.
  log::info("zarvo_voice_lib::probe", "Fehlertext " + home + "/x nicht lesbar");
  log::warn("zarvo_voice_lib::probe", "Add-on", {{"error", add_on_answer->error()}});
  ::setenv("HOME", kept_home.c_str(), 1);

  const auto raw = logs.text();
  for (const auto name : names) ASSERT_NE(raw.find(name), std::string::npos) << name << " was never logged:\n" << raw;
  // HOME is the made-up folder only while the bundle is put together. The text is held in a
  // variable so that the old value is back before it is returned and checked.
  const auto masked = [&] {
    ::setenv("HOME", home.c_str(), 1);
    auto text = through_the_bundle(raw);
    ::setenv("HOME", kept_home.c_str(), 1);
    return text;
  }();
  for (const auto name : names) EXPECT_EQ(masked.find(name), std::string::npos) << name << " left in:\n" << masked;
  EXPECT_NE(masked.find("Beim Einfügen war <geschwärzt> vorn statt <geschwärzt>. Der Text wurde deshalb nicht"),
            std::string::npos)
      << masked;
  // Only the home folder is replaced: "/home/zarvo-probe/x" becomes "<geschwärzt>/x" and the rest
  // of the line stays readable.
  EXPECT_NE(masked.find("Fehlertext <geschwärzt>/x nicht lesbar"), std::string::npos) << masked;
}

}  // namespace
}  // namespace zarvo::telemetry
