/*
 * Loads and saves real files in a temporary folder and compares the result, the log and what lies
 * on disk. Loading takes a path and falls back to the defaults when the file is missing, damaged
 * or invalid; damaged files are copied aside and listed in a DamagedFiles. Saving goes through an
 * AppState: apply_settings checks a record and stores it in memory, and persist_settings writes
 * the stored one through a .tmp file to config_path. A test therefore sets the path before it
 * persists and applies a change before it expects it on disk.
 */
#include "core/config/settings_file.hpp"
#include "support/build_paths.hpp"

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/damaged_file.hpp"
#include "base/log.hpp"
#include "base/read_file.hpp"
#include "core/config/settings_read.hpp"
#include "core/config/settings_write.hpp"
#include "support/result_assertions.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::core {
namespace {

namespace fs = std::filesystem;
using testing::succeeded;

constexpr std::string_view kTarget = "zarvo_voice_lib::core::config";

std::string fixture(const char* name) {
  return read_file_bytes(fs::path(zarvo::testing::paths::source_dir) / "tests" / "core" / name).value();
}

// Binary mode matters, because the tests compare the file byte for byte afterwards. The stream
// closes on return, so the bytes are in the file before it is loaded.
void write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Each test gets its own fixture object and with it an empty folder and an empty list of damaged
// files. The settings folder does not exist at first; write_settings or a save creates it.
class SettingsFileTest : public ::testing::Test {
 protected:
  fs::path path() const { return temp_.path() / "de.zarvo.voice" / "settings.json"; }
  fs::path write_settings(std::string_view bytes) {
    fs::create_directories(path().parent_path());
    write_bytes(path(), bytes);
    return path();
  }
  // The path can be set only once for a state, so this belongs right after the state is built.
  void use_path(AppState& state) const { state.config_path.set(path()); }
  testing::TempDir temp_;
  DamagedFiles damaged_;
};

TEST_F(SettingsFileTest, DefaultFileIsWrittenByteForByte) {
  AppState state(default_settings());
  use_path(state);
  ASSERT_TRUE(succeeded(persist_settings(state)));
  EXPECT_EQ(read_file_bytes(path()).value(), fixture("default_settings.json"));
  // A finished save has renamed the temporary file away, so none may be left beside the settings.
  EXPECT_FALSE(fs::exists(path().string() + ".tmp"));
  EXPECT_EQ(load_settings(path(), damaged_), default_settings());
}

// The texts are views, so a string such as scaled has to outlive the table that refers to it.
struct LoadCase {
  std::string_view bytes;
  log::Level level;
  std::string_view message;
  std::string_view error;  // empty: no error field checked
};

TEST_F(SettingsFileTest, LoadCasesUseDefaultsAndLeaveTheFileAlone) {
  const std::string valid = fixture("default_settings.json");
  std::string scaled = valid;
  // The searched text is 15 characters long, the same as its replacement. Should the fixture lose
  // this entry, find gives npos and replace throws, so the case cannot pass unnoticed with an
  // unchanged file.
  scaled.replace(scaled.find("\"barScale\": 100"), 15, "\"barScale\": 200");
  const LoadCase cases[] = {
      {"", log::Level::warn, "Konfiguration ist beschädigt, Standardwerte",
       "EOF while parsing a value at line 1 column 0"},
      {"\n\n", log::Level::warn, "Konfiguration ist beschädigt, Standardwerte",
       "EOF while parsing a value at line 3 column 0"},
      {"\xEF\xBB\xBF{}", log::Level::warn, "Konfiguration ist beschädigt, Standardwerte",
       "expected value at line 1 column 1"},
      {"{\"general\": {\"theme\": \"gr\xFC\"}}", log::Level::warn, "Konfiguration nicht lesbar",
       "stream did not contain valid UTF-8"},
      {"{}\n}", log::Level::warn, "Konfiguration ist beschädigt, Standardwerte",
       "trailing characters at line 2 column 1"},
      {"{} x", log::Level::warn, "Konfiguration ist beschädigt, Standardwerte",
       "trailing characters at line 1 column 4"},
      {scaled, log::Level::warn, "Gespeicherte Konfiguration ist ungültig, Standardwerte",
       "Die Einstellungen sind ungültig: Grösse der Leiste muss zwischen 70 und 130 Prozent liegen (war 200)"},
  };
  for (const auto& c : cases) {
    write_settings(c.bytes);
    log::LogCapture capture;
    // A fresh list for each case, so that the one entry expected below belongs to this file alone.
    DamagedFiles damaged;
    EXPECT_EQ(load_settings(path(), damaged), default_settings()) << c.bytes;
    // The file is kept beside itself before a save could write over it.
    const auto kept = damaged.list();
    ASSERT_EQ(kept.size(), 1u) << c.bytes;
    EXPECT_EQ(kept[0].file, path());
    EXPECT_TRUE(kept[0].copy.filename().string().starts_with("settings.json.beschaedigt-")) << kept[0].copy;
    EXPECT_EQ(kept[0].copy.parent_path(), path().parent_path());
    EXPECT_EQ(read_file_bytes(kept[0].copy).value(), c.bytes);
    // Settings can hold private data, so the copy may be read and written by its owner and by
    // nobody else.
    EXPECT_EQ(fs::status(kept[0].copy).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const auto told = capture.with_message("Beschädigte Datei aufbewahrt", kTarget);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].field("kopie")->value, kept[0].copy.string());
    // Removing the copy lets the next case start with no kept file in the folder.
    fs::remove(kept[0].copy);
    const auto lines = capture.with_message(c.message, kTarget);
    ASSERT_EQ(lines.size(), 1u) << c.bytes << "\n" << capture.text();
    EXPECT_EQ(lines[0].level, c.level);
    EXPECT_EQ(lines[0].field("error")->value, c.error) << c.bytes;
    EXPECT_TRUE(capture.with_message("Konfiguration geladen").empty());
    // Loading must not put the defaults in place of the damaged file; the user's bytes stay until
    // a save.
    EXPECT_EQ(read_file_bytes(path()).value(), c.bytes);
    EXPECT_FALSE(fs::exists(path().string() + ".tmp"));
  }
}

TEST_F(SettingsFileTest, LoadsARecordFollowedByWhiteSpaceAndDropsUnknownKeys) {
  const std::string text = R"({"whisper": {"model": "base", "backend": "gpu"}, "neu": {"x": 1}})"
                           "\n\n\t \r\n";
  write_settings(text);
  log::LogCapture capture;
  const Settings loaded = load_settings(path(), damaged_);
  EXPECT_EQ(loaded.whisper.model, "base");
  // An unknown backend falls back to auto by itself. The model beside it is kept, so one odd value
  // does not cost the whole record.
  EXPECT_EQ(loaded.whisper.backend, WhisperBackend::auto_);
  const auto warned =
      capture.with_message("Unbekannter Rechenpfad in den Einstellungen — es gilt die Vorgabe", kTarget);
  ASSERT_EQ(warned.size(), 1u);
  // The value is logged as JSON, hence the quotation marks around gpu.
  EXPECT_EQ(warned[0].field("wert")->value, "\"gpu\"");
  const auto loaded_line = capture.with_message("Konfiguration geladen", kTarget);
  ASSERT_EQ(loaded_line.size(), 1u);
  EXPECT_EQ(loaded_line[0].level, log::Level::info);
  EXPECT_EQ(loaded_line[0].field("backend")->value, "auto");
  EXPECT_EQ(loaded_line[0].field("model")->value, "base");
  EXPECT_EQ(loaded_line[0].field("path")->value, path().string());
  // The unknown key is dropped from the record in memory only; the file still has it.
  EXPECT_EQ(read_file_bytes(path()).value(), text);
  EXPECT_TRUE(damaged_.list().empty());
}

// A valid record padded beyond the limit: it is never read whole into
// memory, and it is kept like any damaged file.
TEST_F(SettingsFileTest, AnOversizedFileIsNotReadAndIsKept) {
  std::string text = R"({"audio":{"vadSilenceMs":1500}})";
  // Spaces after the record are accepted, as the test above shows, so the one byte past the limit
  // is the sole reason for the refusal.
  text.resize(kSettingsFileLimit + 1, ' ');
  write_settings(text);
  log::LogCapture capture;
  EXPECT_EQ(load_settings(path(), damaged_), default_settings());
  const auto lines = capture.with_message("Konfiguration ist beschädigt, Standardwerte", kTarget);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].field("error")->value, "Datei größer als 4 MiB");
  ASSERT_EQ(damaged_.list().size(), 1u);
  // The copy has the full size, so the limit applies to loading and does not cut what is kept.
  EXPECT_EQ(fs::file_size(damaged_.list()[0].copy), text.size());
  EXPECT_EQ(fs::file_size(path()), text.size());
}

// Every reader at start takes the file the same way: a FIFO of that name
// never holds the start, a file past the limit is not read.
TEST_F(SettingsFileTest, StartUpReadsNeverWaitAndKeepTheLimit) {
  fs::create_directories(path().parent_path());
  // Opening a FIFO for reading normally blocks until a writer comes. None does here, so a reader
  // that waits would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
  const auto fifo = read_settings_text(path());
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error().text, kNotRegularText);
  EXPECT_EQ(load_settings(path(), damaged_), default_settings());
  // The FIFO has to go before the next write, which would otherwise open it for writing and block
  // for want of a reader.
  fs::remove(path());
  write_settings(std::string(kSettingsFileLimit + 1, ' '));
  const auto large = read_settings_text(path());
  ASSERT_FALSE(large);
  EXPECT_TRUE(large.error().too_large);
  write_settings("{\"advanced\":{\"debugLogging\":true}}");
  EXPECT_EQ(read_settings_text(path()).value(), "{\"advanced\":{\"debugLogging\":true}}");
}

// The file stays damaged until the user saves; each start finds the copy
// it kept before and makes no second one.
TEST_F(SettingsFileTest, ADamagedFileIsCopiedOnceOverManyStarts) {
  write_settings("{ kaputt");
  for (int start = 0; start < 3; ++start) {
    // A new object stands for a new start of the program, which knows of the earlier copy only
    // through what lies on disk.
    DamagedFiles damaged;
    EXPECT_EQ(load_settings(path(), damaged), default_settings());
    ASSERT_EQ(damaged.list().size(), 1u);
    EXPECT_FALSE(damaged.list()[0].copy.empty());
  }
  std::size_t copies = 0;
  // Counted in the folder itself, since each start's own list has one entry whether or not a
  // second copy was made.
  for (const auto& entry : fs::directory_iterator(path().parent_path()))
    copies += entry.path().filename().string().starts_with("settings.json.beschaedigt-") ? 1 : 0;
  EXPECT_EQ(copies, 1u);
  write_settings("{ anders kaputt");
  DamagedFiles damaged;
  (void)load_settings(path(), damaged);
  EXPECT_EQ(read_file_bytes(damaged.list().at(0).copy).value(), "{ anders kaputt") << "other damage, its own copy";
}

TEST_F(SettingsFileTest, MissingFileAndFolderGiveDefaultsAndCreateNothing) {
  log::LogCapture capture;
  EXPECT_EQ(load_settings(path(), damaged_), default_settings());
  const auto lines = capture.with_message("Keine Konfiguration vorhanden, Standardwerte", kTarget);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::info);
  // Loading does not even create the folder.
  EXPECT_FALSE(fs::exists(path().parent_path()));
  EXPECT_TRUE(damaged_.list().empty()) << "a missing file is not a damaged one";

  // The first save creates folder and file; a later save after the folder
  // vanished creates it again.
  AppState state(default_settings());
  use_path(state);
  ASSERT_TRUE(succeeded(persist_settings(state)));
  // The state still holds its path, but the folder is gone, so the save has to create it again and
  // cannot rely on the first one.
  fs::remove_all(path().parent_path());
  ASSERT_TRUE(succeeded(persist_settings(state)));
  EXPECT_TRUE(fs::exists(path()));
}

TEST_F(SettingsFileTest, UnreadableFileIsReportedWithTheSystemText) {
  fs::create_directories(path());  // a folder where the file belongs
  log::LogCapture capture;
  EXPECT_EQ(load_settings(path(), damaged_), default_settings());
  const auto lines = capture.with_message("Konfiguration nicht lesbar", kTarget);
  ASSERT_EQ(lines.size(), 1u);
  // Error 21 is EISDIR on Linux. The log carries the system's own text, not a parse error.
  EXPECT_EQ(lines[0].field("error")->value, "Is a directory (os error 21)");
}

// The path stays unset only when there is no data folder at all: the save
// cannot last, and saying it succeeded would hide that.
TEST_F(SettingsFileTest, SaveWithoutPathWritesNothingAndFails) {
  AppState state(default_settings());
  log::LogCapture capture;
  // No use_path before this call, so the state has no path and the save has to report an error.
  const auto saved = persist_settings(state);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), ErrorKind::config_write);
  EXPECT_EQ(saved.error().message(),
            "Die Einstellungen konnten nicht gespeichert werden: Kein Datenverzeichnis: weder APPDATA noch "
            "XDG_CONFIG_HOME noch HOME ist gesetzt");
  const auto lines =
      capture.with_message("Kein Konfigurationspfad gesetzt, nichts gespeichert", "zarvo_voice_lib::core::app_state");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::debug);
  // Nothing may be written to some other place either.
  EXPECT_TRUE(fs::is_empty(temp_.path()));
}

TEST_F(SettingsFileTest, FailedRenameKeepsTheOldEntryAndReportsConfigWrite) {
  // The folder at the target is not empty, so no file can be renamed over it. The save gets as far
  // as the complete .tmp file and fails at the last step.
  fs::create_directories(path() / "alt");  // rename over a folder fails, also for root
  AppState state(default_settings());
  use_path(state);
  Settings changed = default_settings();
  changed.general.theme = "hell";
  ASSERT_TRUE(succeeded(apply_settings(state, changed)));
  const auto saved = persist_settings(state);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), ErrorKind::config_write);
  EXPECT_EQ(saved.error().message(),
            "Die Einstellungen konnten nicht gespeichert werden: Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(path() / "alt"));
  // The temporary file stays behind with the whole new record, so the values are on disk even
  // though the settings file was not replaced.
  EXPECT_EQ(deserialize_settings(read_file_bytes(path().string() + ".tmp").value()).value(), changed);
  // The record in memory keeps the new values.
  EXPECT_EQ(state.settings.copy().general.theme, "hell");
}

TEST_F(SettingsFileTest, ApplyRefusesInvalidRecordsAndKeepsTheStoredOne) {
  AppState state(default_settings());
  use_path(state);
  Settings bad = default_settings();
  bad.appearance.bar_opacity = 5;
  const auto applied = apply_settings(state, bad);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().kind(), ErrorKind::config_invalid);
  // The check comes before the store: a refused record leaves the one in memory as it was, and
  // apply_settings by itself writes no file.
  EXPECT_EQ(state.settings.copy(), default_settings());
  EXPECT_FALSE(fs::exists(path()));
}

TEST_F(SettingsFileTest, OverlappingSavesLeaveTheLastRecordOnDisk) {
  AppState state(default_settings());
  use_path(state);
  std::vector<std::thread> savers;
  for (int i = 0; i < 8; ++i) {
    // i is captured by value because the loop goes on changing it. The state is shared by
    // reference and outlives the threads, which are joined below.
    savers.emplace_back([&state, i] {
      for (int round = 0; round < 5; ++round) {
        Settings s = default_settings();
        s.general.theme = "t" + std::to_string(i) + "-" + std::to_string(round);
        ASSERT_TRUE(succeeded(apply_settings(state, std::move(s))));
        // Another thread may apply its record between these two calls. If A applies, B applies and
        // saves, and A saves last, the file still has to hold B's record, so a save must write
        // what is stored at that moment and not what its own thread applied.
        ASSERT_TRUE(succeeded(persist_settings(state)));
      }
    });
  }
  for (auto& saver : savers) saver.join();
  const auto on_disk = deserialize_settings(read_file_bytes(path()).value());
  ASSERT_TRUE(on_disk) << on_disk.error().detail();
  // Which thread came last differs from run to run, so the file is compared with the record in
  // memory and not with a fixed theme.
  EXPECT_EQ(*on_disk, state.settings.copy());
}

TEST_F(SettingsFileTest, PathLiesInTheDataFolderAndNeverInTheTemporaryFolder) {
  testing::ScopedEnv env;
  env.set("APPDATA", temp_.path().string());
  EXPECT_EQ(settings_file_path(), path());
  // All three variables have to be unset, because each of them can supply a data folder.
  env.set("APPDATA", std::nullopt);
  env.set("XDG_CONFIG_HOME", std::nullopt);
  env.set("HOME", std::nullopt);
  log::LogCapture capture;
  // With no data folder the path is empty and one error is logged. There is no fallback to the
  // temporary folder, where settings could vanish.
  EXPECT_EQ(settings_file_path(), fs::path());
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].level, log::Level::error);
  EXPECT_EQ(capture.records()[0].target, "zarvo_voice_lib");
}

}  // namespace
}  // namespace zarvo::core
