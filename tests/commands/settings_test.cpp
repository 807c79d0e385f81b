/*
 * Runs the settings commands against recording doubles and checks each place a save or reset can
 * reach: the stored record, the JSON file, emitted events, the autostart entry, the deletion of
 * counts, the warm-up and the shared values of the keyboard hook. The fixture hands its doubles to
 * a command through a context, and the test reads them afterwards. State carries over between
 * calls inside one test, so the order of saves matters: the record stored before decides what the
 * next save deletes or switches.
 */
#include "commands/settings.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "base/read_file.hpp"
#include "core/config/settings_read.hpp"
#include "core/config/settings_write.hpp"
#include "platform/fake/fake_autostart.hpp"
#include "support/recording_event_sink.hpp"
#include "support/result_assertions.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::commands {
namespace {

namespace fs = std::filesystem;
using core::Settings;
using testing::succeeded;

// Deletes nothing and keeps one counter per kind, so a test can tell which of the two switches led
// to a deletion.
class CountingStats final : public stats::CountDeletion {
 public:
  void delete_word_counts() override { ++word_deletions; }
  void delete_target_counts() override { ++target_deletions; }
  int word_deletions = 0;
  int target_deletions = 0;
};

class RecordingWarmUp final : public llm::SettingsWarmUp {
 public:
  // Keeps the whole record, so a test can check how often the warm-up was started and with which
  // settings.
  void spawn(Settings saved) override { spawned.push_back(std::move(saved)); }
  std::vector<Settings> spawned;
};

// The program writes on the blocking pool (see the dispatcher's tests); here
// the file is there when the command returns.
const FileWork write_at_once = [](std::function<void()> job) { job(); };

class SettingsCommandsTest : public ::testing::Test {
 protected:
  // The body runs after all members are built, so temp_ already exists here. Only the path is set;
  // settings.json is missing until a save writes it, which the refusal test relies on.
  SettingsCommandsTest() { state_.config_path.set(settings_path()); }

  fs::path settings_path() const { return temp_.path() / "settings.json"; }
  // A null hook, the default, stands for the time before the keyboard hook is set up. Tests about
  // combinations pass their own.
  SettingsCommandContext context(hotkey::HookShared* hook = nullptr) {
    return {state_, events_, autostart_, stats_, warm_up_, hook, write_at_once};
  }
  // Starts from the defaults, so a test names only the fields it is about and the rest of the
  // record stays valid.
  Settings with(const std::function<void(Settings&)>& change) const {
    Settings s = core::default_settings();
    change(s);
    return s;
  }
  // Parses the file back into a record, so comparisons are about settings and not about the layout
  // of the JSON text.
  Settings on_disk() const { return core::deserialize_settings(read_file_bytes(settings_path()).value()).value(); }

  testing::TempDir temp_;
  core::AppState state_{core::default_settings()};
  zarvo::testing::RecordingEventSink events_;
  platform::FakeAutostart autostart_;
  CountingStats stats_;
  RecordingWarmUp warm_up_;
};

TEST_F(SettingsCommandsTest, GetRepliesWithTheStoredRecordAsCompactJson) {
  EXPECT_EQ(get_settings(state_).value(), core::serialize_settings_value(core::default_settings()));
}

TEST_F(SettingsCommandsTest, SaveStoresWritesAndRepliesWithTheStoredRecord) {
  const Settings next = with([](Settings& s) { s.general.theme = "hell"; });
  const auto reply = save_settings(context(), next);
  ASSERT_TRUE(succeeded(reply));
  EXPECT_EQ(*reply, core::serialize_settings_value(next));
  EXPECT_EQ(state_.settings.copy(), next);
  EXPECT_EQ(on_disk(), next);
  ASSERT_EQ(warm_up_.spawned.size(), 1u);
  // The same record has to arrive in the reply, in memory, on disk and in the warm-up.
  EXPECT_EQ(warm_up_.spawned[0], next);
}

TEST_F(SettingsCommandsTest, RefusedSavesChangeNothing) {
  hotkey::HookShared hook;
  // Set beforehand so that a refused save that still reached the hook would show up as a cleared
  // latch.
  hook.combo_down = true;
  // The error kind depends on the field: an unknown key or a blank text for dictation gives
  // hotkey_invalid, while a repeated modifier in toggle gives config_invalid.
  const std::pair<Settings, ErrorKind> cases[] = {
      {with([](Settings& s) { s.hotkey.dictation = "Ctrl+Hyper"; }), ErrorKind::hotkey_invalid},
      {with([](Settings& s) { s.hotkey.dictation = " "; }), ErrorKind::hotkey_invalid},
      {with([](Settings& s) { s.hotkey.toggle = "Win+Win"; }), ErrorKind::config_invalid},
      {with([](Settings& s) {
         // Joins an invalid scale with switching word counting off. If counts were deleted before
         // the record is validated, word_deletions would become 1.
         s.appearance.bar_scale = 10;
         s.privacy.count_word_frequency = false;
       }),
       ErrorKind::config_invalid},
  };
  // Replaces the record in memory directly, not through a save, so no file is written and no
  // double is called before the refusals.
  state_.settings.replace(with([](Settings& s) { s.privacy.count_word_frequency = true; }));
  const Settings before = state_.settings.copy();
  for (const auto& [next, kind] : cases) {
    const auto reply = save_settings(context(&hook), next);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind(), kind);
  }
  // The message quotes the rejected text, so the user sees which combination was meant.
  EXPECT_EQ(save_settings(context(&hook), cases[0].first).error().message(),
            "Die Tastenkombination „Ctrl+Hyper“ ist ungültig.");
  EXPECT_EQ(state_.settings.copy(), before);
  EXPECT_FALSE(fs::exists(settings_path()));
  EXPECT_EQ(stats_.word_deletions, 0);
  EXPECT_TRUE(autostart_.calls().empty());
  EXPECT_TRUE(warm_up_.spawned.empty());
  EXPECT_EQ(hook.combo.load(), 0u);
  EXPECT_TRUE(hook.combo_down.load());
}

TEST_F(SettingsCommandsTest, CountsAreDeletedOnlyWhenSwitchedOff) {
  // The arguments are the two switches in the order words, targets. A deletion belongs to the step
  // from on to off, judged against the record stored by the save before.
  const auto counting = [this](bool words, bool targets) {
    return with([&](Settings& s) {
      s.privacy.count_word_frequency = words;
      s.privacy.count_target_apps = targets;
    });
  };
  ASSERT_TRUE(save_settings(context(), counting(true, true)));
  // The counters only grow, so a sum of zero means both are zero.
  EXPECT_EQ(stats_.word_deletions + stats_.target_deletions, 0);
  ASSERT_TRUE(save_settings(context(), counting(false, true)));
  EXPECT_EQ(stats_.word_deletions, 1);
  EXPECT_EQ(stats_.target_deletions, 0);
  ASSERT_TRUE(save_settings(context(), counting(false, false)));
  EXPECT_EQ(stats_.word_deletions, 1);
  EXPECT_EQ(stats_.target_deletions, 1);
  // Off to off and then off to on: neither is a switch-off, so both counters stay at 1.
  ASSERT_TRUE(save_settings(context(), counting(false, false)));
  ASSERT_TRUE(save_settings(context(), counting(true, true)));
  EXPECT_EQ(stats_.word_deletions, 1);
  EXPECT_EQ(stats_.target_deletions, 1);
}

TEST_F(SettingsCommandsTest, FailedFileWriteIsReportedAndTheSaveStillSucceeds) {
  // Creates a directory where the file belongs, so writing fails with the system's error 21 while
  // the folder around it stays usable.
  fs::create_directories(settings_path() / "blockiert");
  const Settings next = with([](Settings& s) { s.general.theme = "hell"; });
  log::LogCapture capture;
  const auto reply = save_settings(context(), next);
  ASSERT_TRUE(succeeded(reply));
  EXPECT_EQ(*reply, core::serialize_settings_value(next));
  const auto lines =
      capture.with_message("Einstellungen konnten nicht gespeichert werden", "zarvo_voice_lib::commands::settings");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::error);
  EXPECT_EQ(lines[0].field("error")->value,
            "Die Einstellungen konnten nicht gespeichert werden: Is a directory (os error 21)");
  const auto errors = events_.named("error");
  ASSERT_EQ(errors.size(), 1u);
  // The window is told the same cause that the log line carries, although the reply itself is a
  // success.
  EXPECT_EQ(errors[0].payload_json,
            ipc_error_json(to_ipc_error(AppError::config_write("Is a directory (os error 21)"))));
  // A failed delivery of the event is dropped without a word.
  events_.fail_next_emit();
  EXPECT_TRUE(save_settings(context(), next));
}

TEST_F(SettingsCommandsTest, WithoutADataFolderTheSaveIsReportedAsNotLasting) {
  // A fresh state has no config path, because the fixture sets one only on state_. The context is
  // therefore spelled out by hand below.
  core::AppState without_folder{core::default_settings()};
  const Settings next = with([](Settings& s) { s.general.theme = "hell"; });
  const auto reply =
      save_settings({without_folder, events_, autostart_, stats_, warm_up_, nullptr, write_at_once}, next);
  ASSERT_TRUE(succeeded(reply));
  // The new settings hold in memory even though they cannot be written.
  EXPECT_EQ(without_folder.settings.copy(), next);
  const auto errors = events_.named("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].payload_json.find(R"("kind":"config_write")"), std::string::npos) << errors[0].payload_json;
}

TEST_F(SettingsCommandsTest, AutostartFollowsTheFlag) {
  log::LogCapture capture;
  ASSERT_TRUE(save_settings(context(), core::default_settings()));
  // The flag is off and nothing is registered, so the query is the only call: the entry is touched
  // only when it differs from the flag.
  EXPECT_EQ(autostart_.calls(), std::vector{platform::FakeAutostart::Call::is_enabled});
  EXPECT_TRUE(capture.with_message("Autostart angepasst").empty());

  const Settings on = with([](Settings& s) { s.general.start_with_windows = true; });
  ASSERT_TRUE(save_settings(context(), on));
  EXPECT_TRUE(autostart_.enabled());
  const auto changed = capture.with_message("Autostart angepasst", "zarvo_voice_lib");
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].field("aktiv")->value, "true");

  // A refused change must not fail the save. It is logged as an error, with the wanted value in
  // "aktiv".
  autostart_.fail(platform::FakeAutostart::Call::disable, "kein Zugriff");
  ASSERT_TRUE(save_settings(context(), core::default_settings()));
  const auto refused = capture.with_message("Autostart nicht änderbar", "zarvo_voice_lib");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].level, log::Level::error);
  EXPECT_EQ(refused[0].field("error")->value, "kein Zugriff");
  EXPECT_EQ(refused[0].field("aktiv")->value, "false");

  // A query that fails counts as not registered.
  autostart_.clear_failures();
  autostart_.fail(platform::FakeAutostart::Call::is_enabled, "kaputt");
  autostart_.set_enabled(true);
  // The entry is really registered, but the failed query reads as "not registered", which already
  // matches the wanted false. No disable follows and the entry stays. The earlier disable failure
  // was cleared first, so it cannot be the reason.
  apply_autostart(autostart_, false);
  EXPECT_TRUE(autostart_.enabled());
}

TEST_F(SettingsCommandsTest, HookGetsTheCombinationsAndItsLatchesCleared) {
  hotkey::HookShared hook;
  // All three latches start set, so each one has to be cleared by the save itself.
  hook.combo_down = hook.toggle_down = hook.prompt_down = true;
  log::LogCapture capture;
  // Covers three forms: a usable combination, an absent one and a blank one. The last two both
  // switch the shortcut off, stored as 0; a blank dictation combination is refused instead.
  const Settings next = with([](Settings& s) {
    s.hotkey.dictation = "Ctrl+Alt+D";
    s.hotkey.toggle.reset();
    s.hotkey.prompt = "   ";
  });
  ASSERT_TRUE(save_settings(context(&hook), next));
  EXPECT_EQ(hook.combo.load(), core::pack_hotkey({'D', core::kCtrl | core::kAlt}));
  EXPECT_EQ(hook.toggle.load(), 0u);
  EXPECT_EQ(hook.prompt.load(), 0u);
  // The combination ends in a real key, D, so it is suppressed.
  EXPECT_TRUE(hook.suppress.load());
  EXPECT_TRUE(hook.mask_start_menu.load());
  EXPECT_FALSE(hook.combo_down || hook.toggle_down || hook.prompt_down);
  const auto lines = capture.with_message("Diktattaste geändert", "zarvo_voice_lib::hotkey::hook");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].field("combo")->value, "Ctrl+Alt+D");
  EXPECT_EQ(lines[0].field("suppress")->value, "true");

  // Modifier-only combinations are never suppressed; the menu mask follows
  // the setting alone.
  ASSERT_TRUE(succeeded(apply_hotkey_settings(core::default_settings(), &hook)));
  EXPECT_FALSE(hook.suppress.load());
  EXPECT_TRUE(hook.mask_start_menu.load());
  // Key 0 with modifier bits is a combination of modifiers alone. It differs from a plain 0, which
  // means no combination, as this same field held after the save above.
  EXPECT_EQ(hook.toggle.load(), core::pack_hotkey({0, core::kCtrl | core::kShift | core::kWin}));
  EXPECT_EQ(hook.prompt.load(), core::pack_hotkey({0, core::kCtrl | core::kAlt | core::kWin}));
}

TEST_F(SettingsCommandsTest, BeforeTheHookIsSetUpNothingIsWrittenOrLogged) {
  log::LogCapture capture;
  ASSERT_TRUE(save_settings(context(nullptr), core::default_settings()));
  EXPECT_TRUE(capture.with_message("Diktattaste geändert").empty());
  // The combinations are parsed even without a hook, so a bad one is still reported to the caller.
  const auto refused = apply_hotkey_settings(with([](Settings& s) { s.hotkey.prompt = "Ctrl+Ctrl"; }), nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::hotkey_invalid);
}

// The defaults count nothing: the counts kept while a switch was on go with
// the reset, as they go when the user switches it off.
TEST_F(SettingsCommandsTest, ResetRestoresDefaultsDeletesSwitchedOffCountsAndLeavesAutostartAlone) {
  hotkey::HookShared hook;
  // Differs from the defaults in autostart, both count switches and the dictation key, so the
  // reset has something to undo or to leave alone in each.
  const Settings custom = with([](Settings& s) {
    s.general.start_with_windows = true;
    s.privacy.count_word_frequency = true;
    s.privacy.count_target_apps = true;
    s.hotkey.dictation = "F9";
  });
  ASSERT_TRUE(save_settings(context(&hook), custom));
  // The save above already made autostart calls, so the reset is measured against this number and
  // not against zero.
  const auto autostart_calls = autostart_.calls().size();
  const auto reply = reset_settings(state_, events_, stats_, &hook, write_at_once);
  ASSERT_TRUE(succeeded(reply));
  EXPECT_EQ(*reply, core::serialize_settings_value(core::default_settings()));
  EXPECT_EQ(state_.settings.copy(), core::default_settings());
  EXPECT_EQ(on_disk(), core::default_settings());
  EXPECT_EQ(stats_.word_deletions, 1);
  EXPECT_EQ(stats_.target_deletions, 1);
  ASSERT_TRUE(succeeded(reset_settings(state_, events_, stats_, &hook, write_at_once)));
  EXPECT_EQ(stats_.word_deletions, 1) << "counts already off are not deleted again";
  EXPECT_EQ(autostart_.calls().size(), autostart_calls);
  // The record now says no autostart, yet the entry stays registered: reset_settings is not given
  // the autostart at all.
  EXPECT_TRUE(autostart_.enabled());
  // The one warm-up comes from the first save; neither reset starts another.
  EXPECT_EQ(warm_up_.spawned.size(), 1u);
  EXPECT_EQ(hook.combo.load(), core::pack_hotkey({0, core::kCtrl | core::kWin}));
}

}  // namespace
}  // namespace zarvo::commands
