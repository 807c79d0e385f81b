/*
 * Joins three sources into one row per add-on: the manifest on disk, the settings passed in and
 * the host's knowledge of what runs. Each scan reads the folder afresh, and the rows then go out
 * as one JSON array. The startup task holds the installation lock while it first repairs
 * interrupted updates and then starts the enabled add-ons, so that a version put back is there to
 * be started.
 */
#include "addons/addon_list.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "addons/addon_install.hpp"
#include "addons/addon_package.hpp"
#include "base/base64.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/read_file.hpp"
#include "base/text.hpp"

namespace zarvo::addons {
namespace {

namespace fs = std::filesystem;

// Goes by the ending alone, not the content: "logo.PNG" is a png, while "logo" and "logo." give
// nothing.
std::optional<std::string> mime_type_of(std::string_view icon) {
  const auto dot = icon.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == icon.size()) return std::nullopt;
  const auto extension = icon.substr(dot + 1);
  if (text::eq_ignore_ascii_case(extension, "svg")) return "image/svg+xml";
  if (text::eq_ignore_ascii_case(extension, "png")) return "image/png";
  return std::nullopt;
}

// 64 hex digits and a line feed; anything much longer is no digest, and
// reading it whole at every list would cost its size each time.
constexpr std::uint64_t kLongestDigestFile = 1024;

std::optional<std::string> package_digest(const fs::path& folder) {
  auto bytes = read_regular_file(folder / kPackageDigestFile, kLongestDigestFile);
  if (!bytes || !text::is_valid_utf8(*bytes)) return std::nullopt;
  return std::string(text::trim(*bytes));
}

// Follows links, so a link to a folder is listed like a folder; an entry that cannot be examined
// is passed over.
bool is_directory(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_directory(error);
}

}  // namespace

std::optional<std::string> icon_data_address(const fs::path& folder, const std::string& icon) {
  const auto mime = mime_type_of(icon);
  if (!mime) return std::nullopt;
  const auto file = folder / icon;
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error) return std::nullopt;
  // Exactly 262144 bytes still pass. The read below gets the limit again, because the file may
  // grow after this check.
  if (size > kIconByteLimit) {
    log::debug(kAddonsLogTarget, "Sinnbild zu gross, wird übergangen", {{"pfad", file}});
    return std::nullopt;
  }
  auto bytes = read_regular_file(file, kIconByteLimit);
  if (!bytes) return std::nullopt;
  // Base64 makes four characters of three bytes, so an icon at the limit adds about 350,000
  // characters to the list.
  return "data:" + *mime + ";base64," + base64_encode(*bytes);
}

asio::awaitable<std::vector<AddonInfo>> scan_addon_folder(std::shared_ptr<AddonHost> host,
                                                          core::AddonSettings settings) {
  std::vector<AddonInfo> rows;
  std::error_code error;
  fs::directory_iterator listing(host->folder(), error);
  if (error) co_return rows;
  // An error midway ends the walk but keeps the rows gathered so far.
  for (const auto end = fs::directory_iterator(); listing != end; listing.increment(error)) {
    if (error) break;
    const fs::directory_entry& entry = *listing;
    if (!is_directory(entry)) continue;
    const fs::path folder = entry.path();
    auto manifest = read_addon_manifest(folder / kManifestFileName);
    if (!manifest) {
      log::debug(kAddonsLogTarget, "Kein lesbares Add-on", {{"pfad", folder}, {"error", manifest.error()}});
      continue;
    }
    // Starting, stopping and removing go by id, so a folder of another name could not be reached
    // through its row. This also keeps out the unpacking folder and versions set aside, whose
    // names cannot be ids.
    if (folder.filename().string() != manifest->id) {
      log::warn(kAddonsLogTarget, "Verzeichnisname und Kennung stimmen nicht überein",
                {{"pfad", folder}, {"kennung", manifest->id}});
      continue;
    }
    AddonInfo row;
    std::error_code entry_error;
    // A missing program leaves the add-on in the list with its problem, so that it can still be
    // seen and removed.
    if (!fs::is_regular_file(folder / manifest->entry, entry_error)) {
      row.problem = fmt::format("Die Programmdatei {} fehlt.", manifest->entry);
    }
    row.enabled = std::ranges::find(settings.enabled, manifest->id) != settings.enabled.end();
    row.running = co_await host->is_addon_running(manifest->id);
    // File names may hold bytes that are not UTF-8, which JSON text cannot carry.
    row.path = text::valid_utf8(folder.string());
    if (manifest->icon) row.icon_data = icon_data_address(folder, *manifest->icon);
    if (const auto source = settings.sources.find(manifest->id); source != settings.sources.end()) {
      row.source = source->second;
    }
    row.package_sha256 = package_digest(folder);
    // Moved last, since the lines above still read the id, entry and icon from it.
    row.manifest = std::move(*manifest);
    rows.push_back(std::move(row));
  }
  // Bytes decide, so "Zebra" stands before "apfel". Equal names keep the order of the directory
  // walk, which is not specified.
  std::ranges::stable_sort(rows, {}, [](const AddonInfo& row) -> const std::string& { return row.manifest.name; });
  co_return rows;
}

std::string serialize_addon_list(const std::vector<AddonInfo>& rows) {
  json::Writer writer;
  writer.begin_array();
  for (const auto& row : rows) {
    writer.begin_object();
    // The manifest's members stand directly in the row's object beside those below, so a new name
    // must not occur in both.
    write_manifest_members(writer, row.manifest);
    writer.member("path", row.path);
    writer.member("enabled", row.enabled);
    writer.member("running", row.running);
    writer.member("problem", row.problem);
    writer.member("iconData", row.icon_data);
    writer.member("source", row.source);
    writer.member("packageSha256", row.package_sha256);
    writer.end_object();
  }
  writer.end_array();
  return writer.take();
}

asio::awaitable<void> start_enabled_addons(std::shared_ptr<AddonHost> host, core::AddonSettings settings,
                                           StartFailed failed) {
  // The settings are this coroutine's own copy, so the reference to the id stays valid across the
  // waits.
  for (const auto& id : settings.enabled) {
    if (co_await host->is_addon_running(id)) continue;
    auto started = co_await host->start_addon_process(id, settings);
    if (!started) {
      log::warn(kAddonsLogTarget, "Add-on liess sich nicht starten", {{"addon", id}, {"error", started.error()}});
      // The callback may be empty by default, and calling an empty std::function throws.
      if (failed) failed(id, started.error());
    }
  }
}

asio::awaitable<void> addon_startup_task(std::shared_ptr<AddonHost> host, std::shared_ptr<core::AppState> state,
                                         StartFailed failed) {
  // Has to stay a named variable: the lock is held for as long as it lives, here until the last
  // start is done.
  auto installing = co_await host->installation_lock().lock();
  recover_interrupted_updates(host->folder());
  co_await start_enabled_addons(host, state->settings.copy().addons, std::move(failed));
}

}  // namespace zarvo::addons
