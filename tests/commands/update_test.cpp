/*
 * Runs the update check and the installation against a transport held in memory, a launcher that
 * only records, and packages signed with test keys. An installation first looks at the session
 * state, then fetches the manifest, compares versions, downloads with progress events, checks the
 * signature and only then hands a file to the launcher. Several tests break this chain at one step
 * and check that the later steps left no trace. The last test starts a real script through
 * SpawningLauncher.
 */
#include "commands/update.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/log.hpp"
#include "base/read_file.hpp"
#include "core/config/settings.hpp"
#include "support/minisign_signer.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"

namespace zarvo::commands {
namespace {

using testing::base64;

// The progress test spells out the length of this text in its expected JSON, so the two have to
// change together.
const std::string kPackage = "#!/bin/sh\necho neu\n";

class FakeTransport final : public core::update::UpdateTransport {
 public:
  // Counts the attempt before the result is known, so failed fetches count too.
  Result<std::string> fetch_manifest() override {
    ++fetches;
    return manifest;
  }
  Result<std::string> download(std::string_view url, const core::update::ChunkCallback& on_chunk) override {
    downloaded_url = std::string(url);
    // Reports sizes of single chunks, not a running sum: for the 19 bytes the offsets 0, 8 and 16
    // give 8, 8 and 3. The command has to add them up to 8, 16 and 19 for its events.
    for (std::size_t offset = 0; offset < package.size(); offset += 8) {
      on_chunk(std::min<std::size_t>(8, package.size() - offset), total);
    }
    return package;
  }

  // Without an offer the server counts as unreachable, so a test has to set a manifest to get any
  // further.
  Result<std::string> manifest = fail(AppError(ErrorKind::update_unreachable));
  std::string package = kPackage;
  // Empty means the server announced no length.
  std::optional<std::uint64_t> total;
  std::string downloaded_url;
  int fetches = 0;
};

class RecordingLauncher final : public InstallerLauncher {
 public:
  Result<void> launch(const std::filesystem::path& installer) override {
    launched.push_back(installer);
    // Read during the call, so the check does not depend on the file outliving it. An unreadable
    // file gives an empty text, which does not match the package.
    started_bytes = read_file_bytes(installer).value_or("");
    return {};
  }
  std::vector<std::filesystem::path> launched;
  std::string started_bytes;
};

// Both values go into the JSON without escaping. That works for plain version numbers and for
// base64, which has no quotes or backslashes.
std::string manifest_for(const std::string& version, const std::string& signature) {
  return R"({"version":")" + version +
         R"(","platforms":{"linux-x86_64":{"url":"https://updates.invalid/pkg","signature":")" + signature + R"("}}})";
}

class UpdateCommandsTest : public ::testing::Test {
 protected:
  InstallContext install_context() {
    // "0.1.6" is the running version that offers are compared with. The key belongs to signer_, so
    // only its signatures are accepted, and the temporary folder is where packages are unpacked to
    // disk.
    return {{transport_, "0.1.6"}, events_, launcher_, base64(signer_.public_key_file()), temp_.path()};
  }
  // Sets only what is signed. What is served is transport_.package, and a test can make the two
  // differ.
  void offer(const std::string& version, const std::string& signed_package) {
    transport_.manifest = manifest_for(version, base64(signer_.sign(signed_package)));
  }

  testing::TempDir temp_;
  testing::MinisignSigner signer_;
  FakeTransport transport_;
  testing::RecordingEventSink events_;
  RecordingLauncher launcher_;
  core::AppState state_{core::default_settings()};
};

TEST_F(UpdateCommandsTest, CheckPassesTheTransportFailureOn) {
  EXPECT_EQ(check_update({transport_, "0.1.6"}).error().kind(), ErrorKind::update_unreachable);
  // Text that is no manifest gets the same kind as a failed connection. A readable manifest
  // without this platform, further down, gets its own message.
  transport_.manifest = "<html>";
  EXPECT_EQ(check_update({transport_, "0.1.6"}).error().kind(), ErrorKind::update_unreachable);
  transport_.manifest = R"({"version":"0.2.0","platforms":{}})";
  EXPECT_EQ(check_update({transport_, "0.1.6"}).error(),
            AppError(ErrorKind::update, "Für „linux-x86_64“ wird keine Fassung angeboten."));
}

TEST_F(UpdateCommandsTest, CheckLogsWhatItFound) {
  log::LogCapture capture;
  offer("0.1.6", kPackage);
  // An equal version is not newer, so the fields about the offer are null.
  EXPECT_EQ(check_update({transport_, "0.1.6"}).value(),
            R"({"available":false,"currentVersion":"0.1.6","version":null,"notes":null,"date":null,"sizeBytes":null})");
  EXPECT_EQ(capture.with_message("Keine neuere Fassung")[0].field("version")->value, "0.1.6");
  offer("0.2.0", kPackage);
  EXPECT_TRUE(check_update({transport_, "0.1.6"}).value().starts_with(R"({"available":true,)"));
  const auto found = capture.with_message("Aktualisierung gefunden", "zarvo_voice_lib::commands::update");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].field("von")->value, "0.1.6");
  EXPECT_EQ(found[0].field("auf")->value, "0.2.0");
}

TEST_F(UpdateCommandsTest, InstallIsRefusedDuringADictationWithoutNetwork) {
  offer("0.2.0", kPackage);
  for (const auto state : core::kAllSessionStates) {
    state_.session_status.write([state](core::SessionStatus& status) { status.state = state; });
    const auto installed = install_update(install_context(), state_);
    // A failed session is over, so an update may start from error as well as from idle.
    const bool may_update = state == core::SessionState::idle || state == core::SessionState::error;
    EXPECT_EQ(installed.has_value(), may_update) << core::session_state_name(state);
    if (!may_update) {
      EXPECT_EQ(installed.error().kind(), ErrorKind::update_busy);
    }
  }
  // One fetch each for idle and error: the refused states were turned away before the manifest was
  // asked for.
  EXPECT_EQ(transport_.fetches, 2);
}

TEST_F(UpdateCommandsTest, InstallWithoutNewerVersionFails) {
  offer("0.1.6", kPackage);
  EXPECT_EQ(install_update(install_context(), state_).error(),
            AppError(ErrorKind::update, "Es liegt keine neuere Fassung vor."));
  // The version is compared before the download, so no address was ever requested.
  EXPECT_TRUE(transport_.downloaded_url.empty());
}

TEST_F(UpdateCommandsTest, VerifiedPackageIsStartedFromAPrivateFolderWithProgress) {
  offer("0.2.0", kPackage);
  transport_.total = kPackage.size();
  ASSERT_TRUE(install_update(install_context(), state_));
  EXPECT_EQ(transport_.downloaded_url, "https://updates.invalid/pkg");
  ASSERT_EQ(launcher_.launched.size(), 1u);
  // Two levels up is the given folder, so the installer lies in a subfolder of its own.
  EXPECT_EQ(launcher_.launched[0].parent_path().parent_path(), temp_.path());
  EXPECT_EQ(launcher_.started_bytes, kPackage);
  const auto events = events_.events();
  ASSERT_EQ(events.size(), 3u);  // 19 bytes in chunks of 8
  EXPECT_EQ(events[0].name, "update_progress");
  EXPECT_EQ(events[0].payload_json, R"({"doneBytes":8,"totalBytes":19})");
  EXPECT_EQ(events[2].payload_json, R"({"doneBytes":19,"totalBytes":19})");
}

TEST_F(UpdateCommandsTest, ProgressWithoutAnnouncedLengthHasNullTotal) {
  offer("0.2.0", kPackage);
  ASSERT_TRUE(install_update(install_context(), state_));
  for (const auto& event : events_.events()) EXPECT_TRUE(event.payload_json.ends_with(R"("totalBytes":null})"));
}

TEST_F(UpdateCommandsTest, AlteredPackageStartsNothing) {
  log::LogCapture capture;
  offer("0.2.0", kPackage);
  // The signature still covers the unchanged package, so the added line has to make the check
  // fail.
  transport_.package = kPackage + "rm -rf ~\n";
  EXPECT_EQ(install_update(install_context(), state_).error(),
            AppError(ErrorKind::update,
                     "Die Signatur des heruntergeladenen Pakets ist ungültig. Es wurde nicht installiert."));
  EXPECT_TRUE(launcher_.launched.empty());
  // The refused package leaves neither a file nor an empty folder behind.
  EXPECT_TRUE(std::filesystem::is_empty(temp_.path()));
  // This line is logged after the download and before the signature check, so it appears here
  // although no installer was started.
  EXPECT_EQ(capture.with_message("Aktualisierung geladen, der Installer wird gestartet").size(), 1u);
}

TEST_F(UpdateCommandsTest, PackageSignedByAnotherKeyStartsNothing) {
  const testing::MinisignSigner stranger;
  // The signature fits the package but comes from another key than the one in the install context.
  transport_.manifest = manifest_for("0.2.0", base64(stranger.sign(kPackage)));
  EXPECT_EQ(install_update(install_context(), state_).error().kind(), ErrorKind::update);
  EXPECT_TRUE(launcher_.launched.empty());
}

TEST_F(UpdateCommandsTest, SpawningLauncherRunsTheInstaller) {
  const auto installer = temp_.path() / "installer";
  { std::ofstream(installer) << "#!/bin/sh\ntouch \"$0.ran\"\n"; }
  // A newly written file is not executable, so the script could not be started without this.
  std::filesystem::permissions(installer, std::filesystem::perms::owner_all);
  SpawningLauncher launcher;
  ASSERT_TRUE(launcher.launch(installer));
  // The script creates its marker in a process of its own, so the test waits for the file instead
  // of expecting it at once.
  EXPECT_TRUE(zarvo::testing::wait_until([&] { return std::filesystem::exists(temp_.path() / "installer.ran"); }));
  EXPECT_FALSE(launcher.launch(temp_.path() / "missing"));
}

}  // namespace
}  // namespace zarvo::commands
