/*
 * Installing works in two stages. Whatever can go wrong with a package is met while it still lies
 * in temporaries inside the add-on folder, and renames then swap it in. An installation first
 * settles swaps that an earlier run left half done, then asks for the latest release, downloads
 * and checks it on the blocking pool, stops the running add-on and moves the new folder into
 * place. Recovery relies on the names that the swap gives to folders set aside, so the two must
 * change together.
 */
#include "addons/addon_install.hpp"

#include <sys/stat.h>

#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "addons/addon_package.hpp"
#include "addons/addon_source.hpp"
#include "base/atomic_file.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"
#include "base/result.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "platform/data_folders.hpp"

namespace zarvo::addons {
namespace {

namespace fs = std::filesystem;

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Looks at the entry itself, not at what a link leads to: a dangling link still occupies the name
// and counts as present. An entry that cannot be examined counts as absent.
bool is_present(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

constexpr std::string_view kPreviousVersionEnding = ".vorher";

// Where the previous version waits while the new one moves in.
fs::path previous_version_path(const fs::path& target) {
  // For the target "wetter" this gives ".wetter.vorher" in the same folder. Ids cannot contain a
  // dot, so the name never meets that of another add-on.
  return target.parent_path() / ("." + target.filename().string() + std::string(kPreviousVersionEnding));
}

// Packages carry no permissions of their own, and the entry program may
// start any other program of its package: every file of it may run, for
// whoever may read it.
void mark_runnable(const fs::path& folder) {
  std::error_code error;
  for (fs::recursive_directory_iterator files(folder, error), end; !error && files != end; files.increment(error)) {
    struct stat status {};
    // chmod follows links, so only entries that lstat itself reports as regular files get that
    // far; a link's target keeps its mode.
    if (::lstat(files->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    // Each read bit shifted right by two becomes the execute bit of the same class: 0644 has the
    // read bits 0444, which give 0111 and so 0755, while 0640 becomes 0750.
    const auto mode = status.st_mode & 07777;
    ::chmod(files->path().c_str(), mode | ((mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2));
  }
}

Result<void> write_package_digest(const fs::path& folder, const std::string& digest) {
  if (auto saved = save_file_atomically(folder / kPackageDigestFile, digest + "\n"); !saved) {
    return fail(addon_error("Datei nicht schreibbar: " + saved.error()));
  }
  return {};
}

// What the blocking work hands back to the coroutine: the accepted manifest and the digest that
// the download returned.
struct Unpacked {
  AddonManifest manifest;
  std::string digest;
};

// Steps that only touch the temporaries: download, unpack, check.
Result<Unpacked> fetch_and_unpack(const std::string& url, const fs::path& download, const fs::path& unpack,
                                  const AddonNetwork& network) {
  if (!url.starts_with("https://")) return fail(addon_error("Die Adresse des Pakets muss mit https:// beginnen."));
  // Each early return from here on leaves the temporaries behind; install_from_source clears them.
  auto digest = download_package(url, download, network);
  TRY(digest);
  TRY(extract_addon_package(download, unpack));
  auto manifest = read_addon_manifest(unpack / kManifestFileName);
  TRY(manifest);
  std::error_code error;
  // The manifest has passed validation, so its entry is a bare file name and the joined path names
  // something directly in the unpacked folder. A directory of that name counts as missing.
  if (!fs::is_regular_file(unpack / manifest->entry, error)) {
    return fail(addon_error(fmt::format("Im Paket fehlt die Programmdatei {}.", manifest->entry)));
  }
  mark_runnable(unpack);
  // Written after unpacking, so that a file of the same name in the package does not have the last
  // word, and before the move, so that digest and program arrive together.
  TRY(write_package_digest(unpack, *digest));
  return Unpacked{std::move(*manifest), std::move(*digest)};
}

// Moves the unpacked add-on to its folder, the old version aside first and
// back again when the new one cannot take its place.
Result<void> place(const fs::path& unpack, const fs::path& target) {
  const auto previous = previous_version_path(target);
  std::error_code error;
  const bool replacing = is_present(target);
  if (replacing) {
    // A rename onto a folder that is not empty fails, so the waiting name has to be free; the
    // recovery that runs before each installation sees to that.
    fs::rename(target, previous, error);
    if (error) return fail(addon_error("Das Add-on liess sich nicht ablegen: " + error.message()));
  }
  fs::rename(unpack, target, error);
  if (error) {
    if (replacing) {
      // A separate error code keeps the reason of the failed move for the message below. Should
      // the way back fail too, the old version stays under its waiting name, where the next
      // recovery finds it.
      std::error_code restore_error;
      fs::rename(previous, target, restore_error);
    }
    return fail(addon_error("Das Add-on liess sich nicht ablegen: " + error.message()));
  }
  remove_quietly(previous);
  return {};
}

asio::awaitable<Result<InstalledAddon>> install_steps(std::shared_ptr<AddonHost> host, AddonSource source,
                                                      fs::path download, fs::path unpack) {
  auto release = co_await fetch_latest_release(source, host->network());
  CO_TRY(release);
  // Holds its own copies of the address, paths and network, so the work on the pool does not reach
  // into this coroutine's variables.
  auto fetching = [url = release->download_url, download, unpack, network = host->network()] {
    return fetch_and_unpack(url, download, unpack, network);
  };
  auto unpacked = co_await runtime::run_blocking(std::move(fetching));
  CO_TRY(unpacked);
  auto target = check_addon_id(host->folder(), unpacked->manifest.id);
  CO_TRY(target);
  // Stopped only once the package is known to be usable, so a failed download leaves the running
  // add-on alone, and before the move, so its folder does not change under it.
  co_await host->stop_addon_process(unpacked->manifest.id);
  auto placed = place(unpack, *target);
  CO_TRY(placed);
  auto text = addon_source_text(source);
  log::info(kAddonsLogTarget, "Add-on installiert",
            {{"kennung", unpacked->manifest.id},
             {"fassung", unpacked->manifest.version},
             {"quelle", text},
             {"sha256", unpacked->digest}});
  co_return InstalledAddon{std::move(unpacked->manifest), std::move(text), std::move(unpacked->digest)};
}

}  // namespace

asio::awaitable<Result<InstalledAddon>> install_from_source(std::shared_ptr<AddonHost> host, std::string source_text) {
  auto source = parse_quelle(source_text);
  CO_TRY(source);
  // With an empty folder the temporaries would become relative paths in the working directory.
  if (host->folder().empty()) co_return fail(addon_error(std::string(platform::kNoDataFolderText)));
  const fs::path download = host->folder() / kDownloadName;
  const fs::path unpack = host->folder() / kUnpackName;
  if (auto created = create_parent_folders(download); !created) {
    co_return fail(addon_error("Das Add-on-Verzeichnis fehlt: " + created.error()));
  }
  recover_interrupted_updates(host->folder());
  // Files left by an interrupted installation would otherwise mix with those of the new package.
  remove_quietly(unpack);
  // The outcome is kept rather than returned at once, so the temporaries go after success and
  // failure alike.
  auto outcome = co_await install_steps(host, std::move(*source), download, unpack);
  remove_quietly(download);
  remove_quietly(unpack);
  co_return outcome;
}

void recover_interrupted_updates(const fs::path& folder) {
  // Collected first, because renaming and deleting during a directory walk leaves open which
  // entries it still visits.
  std::vector<fs::path> leftovers;
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  for (const auto end = fs::directory_iterator(); !error && listing != end; listing.increment(error)) {
    const auto name = listing->path().filename().string();
    if (name.size() > 1 + kPreviousVersionEnding.size() && name.starts_with('.') &&
        name.ends_with(kPreviousVersionEnding)) {
      leftovers.push_back(listing->path());
    }
  }
  for (const auto& previous : leftovers) {
    const auto name = previous.filename().string();
    // Takes off the leading dot and the seven bytes of the ending: ".wetter.vorher" has 14 bytes,
    // so 6 remain, "wetter". What is no valid id cannot come from an update and stays untouched.
    const auto target = check_addon_id(folder, name.substr(1, name.size() - 1 - kPreviousVersionEnding.size()));
    if (!target) continue;
    if (!is_present(*target)) {
      std::error_code move_error;
      fs::rename(previous, *target, move_error);
      // Kept where it is rather than lost: the next attempt may succeed.
      if (move_error) continue;
    }
    // After a successful move back nothing is left under this name; otherwise the add-on in place
    // makes the old version superfluous.
    remove_quietly(previous);
  }
}

asio::awaitable<Result<void>> remove_addon(std::shared_ptr<AddonHost> host, std::string id) {
  auto target = check_addon_id(host->folder(), id);
  CO_TRY(target);
  co_await host->stop_addon_process(id);
  std::error_code error;
  // When nothing stands there, neither branch below runs and the removal succeeds, so it can be
  // repeated.
  const auto status = fs::symlink_status(*target, error);
  error.clear();  // no folder of that name is no error
  // A link in the add-on's place goes itself; what it leads to is not the
  // program's to delete.
  if (fs::is_symlink(status)) {
    fs::remove(*target, error);
  } else if (fs::is_directory(status)) {
    fs::remove_all(*target, error);
  }
  if (error) co_return fail(addon_error("Das Add-on liess sich nicht entfernen: " + error.message()));
  log::info(kAddonsLogTarget, "Add-on entfernt", {{"kennung", id}});
  co_return Result<void>{};
}

}  // namespace zarvo::addons
