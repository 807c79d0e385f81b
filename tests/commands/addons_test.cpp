/*
 * Runs the add-on commands from end to end against a temporary folder, a local HTTP server and
 * real add-on programs started as processes. The commands are coroutines that share the settings
 * in state and the processes in host; run() carries them to their end on the runtime. They answer
 * with JSON text or with an error message in German. The tests then compare the folder, the
 * settings, the log and the running programs, which have to agree after success as well as after
 * failure.
 */
#include "commands/addons.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "addons/addon_list.hpp"
#include "base/log.hpp"
#include "base/read_file.hpp"
#include "core/config/settings.hpp"
#include "support/fake_http_server.hpp"
#include "support/runtime_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/test_addons.hpp"
#include "support/test_certificates.hpp"
#include "support/test_zip.hpp"
#include "support/waiting.hpp"

namespace zarvo::commands {
namespace {

// Empty for a start that succeeded, else its message.
std::string started(const Result<void>& start) { return start ? "" : start.error().message(); }

namespace fs = std::filesystem;
using testing::TestAddon;

// Builds the archive in a scratch folder that goes away on return, and hands back its bytes.
// Without with_program the manifest is still complete but run.sh is absent, which makes a package
// that must be refused.
std::string zip_of(const TestAddon& addon, bool with_program = true) {
  testing::TempDir scratch;
  std::vector<testing::ZipEntry> entries = {{"addon.json", testing::test_addon_manifest(addon).dump()}};
  if (with_program) entries.push_back({"run.sh", testing::test_addon_program(addon)});
  testing::write_zip(scratch.path() / "p.zip", entries);
  return read_file_bytes(scratch.path() / "p.zip").value();
}

class AddonCommandsTest : public testing::RuntimeFixture {
 protected:
  // Saves made by the commands thus land in the temporary folder, where a test can read them.
  AddonCommandsTest() { state->config_path.set(temp.path() / "settings.json"); }

  template <class T>
  T run(asio::awaitable<T> task) {
    return testing::run_task(runtime, std::move(task));
  }
  nlohmann::json list() { return nlohmann::json::parse(run(list_addons(state, host))); }
  nlohmann::json sync() { return nlohmann::json::parse(run(sync_addons(state, host))); }
  Result<std::string> install(std::string source) { return run(install_addon(state, host, std::move(source))); }
  void serve_package(const std::string& path, const TestAddon& addon, bool with_program = true) {
    server.serve_download(path, testing::DownloadContent::of(zip_of(addon, with_program)), testing::DownloadMode::full);
  }
  // A copy of the moment: call it again after a command to see what changed.
  core::AddonSettings addon_settings() const { return state->settings.copy().addons; }
  // Changes the settings in memory only; the program starts with a sync, the startup task or a
  // direct call to the host.
  void enable(const std::string& id) {
    state->settings.write([&](core::Settings& settings) { settings.addons.enabled.push_back(id); });
  }
  bool running(const std::string& id) { return run(host->is_addon_running(id)); }

  log::LogCapture logs;
  testing::TempDir temp;
  testing::TestCertificates certificates;
  // Takes certificates in its initialiser, so it must stay declared after them.
  testing::FakeHttpServer server{certificates};
  fs::path root = temp.path() / "addons";
  std::shared_ptr<core::AppState> state = std::make_shared<core::AppState>(core::default_settings());
  // Built from the runtime, root, server and certificates, so it must come after them all. The
  // server stands in for the GitHub API, and its certificate authority is the one the host is told
  // to accept.
  std::shared_ptr<addons::AddonHost> host = std::make_shared<addons::AddonHost>(
      runtime.executor(), root,
      addons::AddonNetwork{.github_api_base = server.url(""), .ca_file = certificates.ca_file()});
};

TEST_F(AddonCommandsTest, NoFolderListsNothing) {
  // The folder does not exist yet; that counts as an empty list and is not worth a log line.
  EXPECT_EQ(run(list_addons(state, host)), "[]");
  EXPECT_EQ(run(sync_addons(state, host)), "[]");
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(AddonCommandsTest, TheListShowsUsableFoldersSortedByName) {
  testing::write_test_addon(root, {.id = "b"});
  const auto small = testing::write_test_addon(root, {.id = "a"});
  auto manifest = testing::test_addon_manifest({.id = "a"});
  // Capital letters sort before small ones, so this row comes after "Test b" and "Test c" although
  // its folder is a.
  manifest["name"] = "a klein";
  manifest["icon"] = "Icon.SVG";
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the list is read.
  std::ofstream(small / "addon.json") << manifest.dump();
  // Exactly at the limit and still taken; the icon of c below is one byte larger and is left out.
  // The upper-case ending must still give the SVG type.
  std::ofstream(small / "Icon.SVG") << std::string(addons::kIconByteLimit, 'x');
  const auto big = testing::write_test_addon(root, {.id = "c"});
  manifest = testing::test_addon_manifest({.id = "c"});
  manifest["icon"] = "i.png";
  std::ofstream(big / "addon.json") << manifest.dump();
  std::ofstream(big / "i.png") << std::string(addons::kIconByteLimit + 1, 'x');
  // A missing program does not hide the add-on: its row stays and names the problem.
  fs::remove(big / "run.sh");
  fs::create_directories(root / "Mismatch");
  // Folder and id differ only in case, which is enough to leave the folder out.
  std::ofstream(root / "Mismatch" / "addon.json") << testing::test_addon_manifest({.id = "mismatch"}).dump();
  fs::create_directories(root / "kaputt");
  std::ofstream(root / "kaputt" / "addon.json") << "{";
  // A plain file in the folder is passed over without a log line, so the count for unreadable
  // add-ons stays at 1.
  std::ofstream(root / ".download") << "x";
  state->settings.write([](core::Settings& settings) { settings.addons.sources["b"] = "o/b"; });

  const auto rows = list();
  // Of the five folders, Mismatch and kaputt drop out.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["name"], "Test b");
  EXPECT_EQ(rows[0]["source"], "o/b");
  EXPECT_EQ(rows[1]["name"], "Test c");
  EXPECT_EQ(rows[1]["problem"], "Die Programmdatei run.sh fehlt.");
  EXPECT_TRUE(rows[1]["iconData"].is_null());
  EXPECT_EQ(rows[2]["name"], "a klein");
  // The icon is made of x only, and three of them are eHh4 in Base64.
  EXPECT_TRUE(rows[2]["iconData"].get<std::string>().starts_with("data:image/svg+xml;base64,eHh4"));
  EXPECT_TRUE(rows[2]["problem"].is_null());
  std::vector<std::string> keys;
  for (const auto& [key, value] : rows[0].items()) keys.push_back(key);
  // Pins down the number of fields in a row, so a new field must be counted here too.
  EXPECT_EQ(keys.size(), 18u);
  EXPECT_EQ(logs.with_message("Verzeichnisname und Kennung stimmen nicht überein").size(), 1u);
  EXPECT_EQ(logs.with_message("Kein lesbares Add-on").size(), 1u);
  EXPECT_EQ(logs.with_message("Sinnbild zu gross, wird übergangen").size(), 1u);
}

TEST_F(AddonCommandsTest, SyncStartsTheEnabledAndStopsTheOthers) {
  testing::write_test_addon(root, {.id = "an"});
  testing::write_test_addon(root, {.id = "aus"});
  const auto broken = testing::write_test_addon(root, {.id = "ohne"});
  fs::remove(broken / "run.sh");
  enable("an");
  enable("ohne");
  // Started directly at the host although the settings do not enable it, so the sync has something
  // to stop.
  ASSERT_EQ(started(run(host->start_addon_process("aus", addon_settings()))), "");
  const auto rows = sync();
  EXPECT_TRUE(running("an"));
  EXPECT_FALSE(running("aus"));
  // The enabled add-on without a program fails to start; that is logged and does not keep "an"
  // from running.
  EXPECT_EQ(logs.with_message("Add-on liess sich nicht starten", "zarvo_voice_lib::commands::addons").size(), 1u);
  for (const auto& row : rows) EXPECT_EQ(row["running"], row["id"] == "an") << row["id"];
}

TEST_F(AddonCommandsTest, InstallFromAZipAddress) {
  serve_package("/pakete/notiz.zip", {.id = "notiz"});
  const auto source = server.url("/pakete/notiz.zip");
  auto listed = install(source);
  ASSERT_TRUE(listed) << listed.error().message();
  const auto rows = nlohmann::json::parse(*listed);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["source"], source);
  // Installing does not enable: a new add-on stays off until the settings say otherwise.
  EXPECT_EQ(rows[0]["enabled"], false);
  EXPECT_EQ(rows[0]["running"], false);
  // A SHA-256 hash has 32 bytes, written as 64 hex digits.
  EXPECT_EQ(rows[0]["packageSha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(addon_settings().sources.at("notiz"), source);
  EXPECT_EQ(logs.with_message("Add-on installiert").at(0).field("sha256")->value, rows[0]["packageSha256"]);
  // The package carries no permissions, so the installation itself must make the program
  // executable.
  struct stat status {};
  ASSERT_EQ(::stat((root / "notiz" / "run.sh").c_str(), &status), 0);
  EXPECT_TRUE(status.st_mode & S_IXUSR);
  // Neither the downloaded archive nor the folder it was unpacked into may stay behind.
  EXPECT_FALSE(fs::exists(root / ".download"));
  EXPECT_FALSE(fs::exists(root / ".entpackt"));
  // The source must have reached the file as well, not just the settings in memory.
  EXPECT_TRUE(read_file_bytes(temp.path() / "settings.json").value_or("").contains(source));
}

TEST_F(AddonCommandsTest, InstallFromARepositoryRelease) {
  serve_package("/storage/a.zip", {.id = "notiz", .version = "1.2.0"});
  // The way to the package has three steps: the latest release names the asset, the asset
  // redirects, and the redirect leads to the archive.
  server.on("GET", "/assets/1", testing::FakeResponse::redirect(server.url("/storage/a.zip")));
  server.on(
      "GET", "/repos/owner/repo/releases/latest",
      testing::FakeResponse::json(R"({"tag_name":"v1.2.0","assets":[{"name":"notiz.zip","browser_download_url":")" +
                                  server.url("/assets/1") + R"("}]})"));
  ASSERT_TRUE(install("https://github.com/owner/repo.git"));
  // The repository's short form is stored, not the address of the asset, so that later checks can
  // ask for newer releases.
  EXPECT_EQ(addon_settings().sources.at("notiz"), "owner/repo");
  // The tag v1.2.0 and the manifest's 1.2.0 are the same version, so the answer is the JSON value
  // null.
  EXPECT_EQ(run(check_addon_update(state, host, "notiz")).value(), "null");
  server.on("GET", "/repos/owner/repo/releases/latest",
            testing::FakeResponse::json(
                R"({"tag_name":"v1.10.0","assets":[{"name":"notiz.zip","browser_download_url":"https://x/a.zip"}]})"));
  // As text 1.10.0 would sort before 1.2.0; it must still be offered as an update.
  EXPECT_EQ(run(check_addon_update(state, host, "notiz")).value(), "\"1.10.0\"");
  // An unknown add-on has no stored source; the answer is null and not an error.
  EXPECT_EQ(run(check_addon_update(state, host, "unbekannt")).value(), "null");
}

// The new version's entry starts a second program of its package, which
// must run although no package carries permissions.
TEST_F(AddonCommandsTest, AnUpdateOfAnEnabledAddOnKeepsItEnabledAndStartsTheNewVersion) {
  testing::write_test_addon(root, {.id = "notiz", .version = "1.0.0"});
  enable("notiz");
  state->settings.write([](core::Settings& settings) { settings.addons.config["notiz"] = {R"({"laut":true})"}; });
  // The old version has to be running, so that the update must replace a live process and not just
  // a folder.
  ASSERT_EQ(started(run(host->start_addon_process("notiz", addon_settings()))), "");
  const TestAddon next{.id = "notiz", .version = "2.0.0"};
  testing::TempDir scratch;
  // run.sh only hands over to bin/helfer, so the init below is answered only if that file may be
  // executed too.
  testing::write_zip(scratch.path() / "p.zip", {{"addon.json", testing::test_addon_manifest(next).dump()},
                                                {"run.sh", "#!/bin/sh\nexec ./bin/helfer \"$@\"\n"},
                                                {"bin/helfer", testing::test_addon_program(next)}});
  server.serve_download("/neu.zip", testing::DownloadContent::of(read_file_bytes(scratch.path() / "p.zip").value()),
                        testing::DownloadMode::full);
  ASSERT_TRUE(install(server.url("/neu.zip")));
  EXPECT_EQ(addon_settings().enabled, std::vector<std::string>{"notiz"});
  EXPECT_TRUE(running("notiz"));
  const auto requests = testing::test_addon_requests(root / "notiz");
  ASSERT_FALSE(requests.empty()) << "the new version answered its init";
  EXPECT_EQ(requests.front().at("event"), "init");
  // The user's configuration belongs to the id and outlives the change of version.
  EXPECT_EQ(addon_settings().config.at("notiz").compact, R"({"laut":true})");
  EXPECT_EQ(list()[0]["version"], "2.0.0");
}

TEST_F(AddonCommandsTest, ASyncWaitingForAnInstallationGoesByTheSettingsItLeaves) {
  testing::write_test_addon(root, {.id = "notiz"});
  enable("notiz");
  // Holds the lock in place of an installation, so that the sync has to queue behind it.
  auto updating = run(host->installation_lock().lock());
  auto syncing = asio::co_spawn(runtime.executor(), sync_addons(state, host), asio::use_future);
  // The sync waits at the lock: the settings it will read change only now.
  ASSERT_TRUE(testing::wait_until([&] { return host->installation_lock().waiting() == 1; }));
  state->settings.write([](core::Settings& settings) { std::erase(settings.addons.enabled, "notiz"); });
  updating.release();
  // At the start of the sync the add-on was still enabled. Had the settings been read before the
  // lock was gained, the row would say true and the program would run.
  EXPECT_EQ(nlohmann::json::parse(syncing.get())[0]["enabled"], false);
  EXPECT_FALSE(running("notiz"));
}

TEST_F(AddonCommandsTest, AFailedUpdateKeepsTheOldVersionRunning) {
  testing::write_test_addon(root, {.id = "notiz", .version = "1.0.0"});
  enable("notiz");
  ASSERT_EQ(started(run(host->start_addon_process("notiz", addon_settings()))), "");
  // Two failures at different stages: this package arrives whole but lacks its program, the next
  // one breaks off during the download.
  serve_package("/ohne.zip", {.id = "notiz", .version = "2.0.0"}, false);
  server.serve_download("/abgebrochen.zip", testing::DownloadContent::pattern(4000), testing::DownloadMode::short_body,
                        1000);
  EXPECT_EQ(install(server.url("/ohne.zip")).error().message(), "Im Paket fehlt die Programmdatei run.sh.");
  EXPECT_TRUE(install(server.url("/abgebrochen.zip")).error().message().starts_with("Der Download brach ab: "));
  // Neither attempt may stop the old program, so a package has to prove usable before the running
  // version is touched.
  EXPECT_TRUE(running("notiz"));
  EXPECT_EQ(list()[0]["version"], "1.0.0");
  EXPECT_FALSE(fs::exists(root / ".download"));
  EXPECT_FALSE(fs::exists(root / ".entpackt"));
  // A source is stored only for an installation that succeeded.
  EXPECT_TRUE(addon_settings().sources.empty());
}

TEST_F(AddonCommandsTest, AnUpdateCutOffBetweenItsMovesHasTheOldVersionBackAtTheNextStart) {
  // The old version was moved aside, then the program ended before the new
  // one took its place.
  fs::rename(testing::write_test_addon(root, {.id = "notiz"}), root / ".notiz.vorher");
  // Here the new version is in place already; its leftover goes.
  testing::write_test_addon(root, {.id = "uhr", .version = "2.0.0"});
  // Written outside root first, since root/uhr is already taken by the new version, and then moved
  // in as the leftover.
  fs::rename(testing::write_test_addon(temp.path(), {.id = "uhr"}), root / ".uhr.vorher");
  enable("notiz");
  // Puts the folders in order before it starts what is enabled; the other way round notiz would
  // have no folder to start from.
  run(addons::addon_startup_task(host, state, {}));
  EXPECT_TRUE(running("notiz"));
  EXPECT_FALSE(fs::exists(root / ".notiz.vorher"));
  EXPECT_FALSE(fs::exists(root / ".uhr.vorher"));
  const auto rows = list();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["id"], "notiz");
  // Still 2.0.0: a leftover is put back only where the add-on's own folder is missing, otherwise
  // it is deleted.
  EXPECT_EQ(rows[1]["version"], "2.0.0");
}

TEST_F(AddonCommandsTest, InstallRefusals) {
  EXPECT_EQ(install("nix").error().message(),
            "Das sieht nach keinem Repository aus. Erwartet wird „owner/repo“ oder die Adresse eines ZIP-Archivs.");
  // The source is refused before anything is created, so not even the add-on folder exists.
  EXPECT_FALSE(fs::exists(root));
  // The release itself is found, but its asset has a plain http address, and that alone makes the
  // installation fail.
  server.on("GET", "/repos/o/r/releases/latest",
            testing::FakeResponse::json(R"({"assets":[{"name":"a.zip","browser_download_url":"http://x/a.zip"}]})"));
  EXPECT_EQ(install("o/r").error().message(), "Die Adresse des Pakets muss mit https:// beginnen.");
  EXPECT_EQ(install(server.url("/fehlt.zip")).error().message(), "Das Paket antwortet mit 404 Not Found.");
  EXPECT_FALSE(fs::exists(root / ".download"));
  EXPECT_FALSE(fs::exists(root / ".entpackt"));
}

TEST_F(AddonCommandsTest, RemovalTakesTheFolderAndTheSettingsEntries) {
  testing::write_test_addon(root, {.id = "x"});
  state->settings.write([](core::Settings& settings) {
    // x stands in the list twice; removal must take both entries and leave y.
    settings.addons.enabled = {"x", "y", "x"};
    settings.addons.sources["x"] = "o/x";
    settings.addons.config["x"] = {R"({"a":1})"};
  });
  ASSERT_EQ(started(run(host->start_addon_process("x", addon_settings()))), "");
  ASSERT_EQ(run(uninstall_addon(state, host, "x")).value(), "[]");
  EXPECT_FALSE(fs::exists(root / "x"));
  EXPECT_FALSE(running("x"));
  EXPECT_EQ(addon_settings().enabled, std::vector<std::string>{"y"});
  EXPECT_TRUE(addon_settings().sources.empty());
  EXPECT_TRUE(addon_settings().config.empty());
  // Removing an add-on that does not exist succeeds and is logged too, hence the two lines below.
  EXPECT_TRUE(run(uninstall_addon(state, host, "nie")));
  EXPECT_EQ(logs.with_message("Add-on entfernt").size(), 2u);
  // Ids may not hold capital letters, so X is refused by the rule for ids and not treated as x.
  EXPECT_TRUE(run(uninstall_addon(state, host, "X")).error().message().starts_with("Die Kennung darf nur"));
}

// A link in an add-on's place is taken away; the folder it leads to is not
// the program's and stays whole.
TEST_F(AddonCommandsTest, RemovingALinkedAddOnTakesTheLinkOnly) {
  const auto elsewhere = testing::write_test_addon(temp.path() / "anderswo", {.id = "verweis"});
  fs::create_directories(root);
  fs::create_directory_symlink(elsewhere, root / "verweis");
  ASSERT_TRUE(run(uninstall_addon(state, host, "verweis")));
  // Looks at the link itself. A plain exists() follows links, so a link left dangling would pass
  // for removed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "verweis")));
  EXPECT_TRUE(fs::exists(elsewhere / "addon.json"));
}

TEST_F(AddonCommandsTest, AFailedSaveStillInstalls) {
  auto unsaved = std::make_shared<core::AppState>(core::default_settings());
  // A file where the settings' folder should be: no save can succeed.
  std::ofstream(temp.path() / "datei") << "x";
  unsaved->config_path.set(temp.path() / "datei" / "settings.json");
  serve_package("/a.zip", {.id = "notiz"});
  // The add-on is in place by then, so a failed save is logged and does not turn the answer into
  // an error.
  EXPECT_TRUE(run(install_addon(unsaved, host, server.url("/a.zip"))));
  EXPECT_EQ(logs.with_message("Add-on-Einstellungen konnten nicht gespeichert werden").size(), 1u);
}

TEST_F(AddonCommandsTest, PagesComeFromTheRunningAddOn) {
  testing::write_test_addon(root, {.id = "seite", .view = {{"label", "Seite"}}});
  // Pages are asked from the program itself, so an installed add-on that is not running has none.
  EXPECT_EQ(run(addon_view(state, host, "seite")).error().message(), "Das Add-on seite läuft nicht.");
  ASSERT_EQ(started(run(host->start_addon_process("seite", addon_settings()))), "");
  // Compared as text, so the order of the keys counts too. The missing title and meta become null,
  // and the markup in text is passed on unchanged.
  EXPECT_EQ(run(addon_view(state, host, "seite")).value(),
            R"({"note":"Gesammelt","items":[{"id":"1","title":null,"text":"<b>eins</b>","meta":null,"actions":)"
            R"([{"id":"weg","label":"Entfernen","danger":false,"icon":"delete"}]}],"actions":[]})");
  // The test program answers with action/item, which shows that both arrive; without an item it
  // sees None.
  EXPECT_EQ(run(addon_view_action(state, host, "seite", "weg", "1")).value(),
            R"({"note":"weg/1","items":[],"actions":[]})");
  EXPECT_EQ(run(addon_view_action(state, host, "seite", "neu", std::nullopt)).value(),
            R"({"note":"neu/None","items":[],"actions":[]})");
  // Ids are compared with their case, so Seite is not the running seite.
  EXPECT_EQ(run(addon_view(state, host, "Seite")).error().message(), "Das Add-on Seite läuft nicht.");
}

TEST(AddonSourceCommand, RepliesWithTheNormalForm) {
  // Blanks, the host name and the final slash are dropped. The reply is JSON, hence the quotes
  // around o/r.
  EXPECT_EQ(parse_addon_source(" github.com/o/r/ ").value(), "\"o/r\"");
  EXPECT_EQ(parse_addon_source("").error().message(), "Es ist keine Quelle angegeben.");
}

}  // namespace
}  // namespace zarvo::commands
