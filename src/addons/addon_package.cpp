/*
 * Streams an add-on's ZIP package to disk while computing its SHA-256, and unpacks such an archive
 * below a folder. `download_package` hands a `PackageSink` to the HTTP client, which feeds it the
 * response head and then the body; only after a successful answer does `finish` flush the file and
 * give the digest. `extract_addon_package` walks the entries in index order, and `extract_entry`
 * maps each name through `entry_relative_path` and draws on one byte budget shared by the whole
 * archive.
 */
#include "addons/addon_package.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "addons/addon_manifest.hpp"
#include "base/http/client.hpp"
#include "base/http/status_text.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"
#include "base/sha256.hpp"
#include "base/unique_fd.hpp"
#include "base/zip_entries.hpp"

namespace zarvo::addons {
namespace {

namespace fs = std::filesystem;

// Writes the body into the package file as it arrives, hashing it and
// holding it to the size cap; a refused status leaves no file behind.
class PackageSink final : public http::BodySink {
 public:
  PackageSink(fs::path file, std::uint64_t limit) : file_(std::move(file)), limit_(limit) {}
  PackageSink(const PackageSink&) = delete;
  PackageSink& operator=(const PackageSink&) = delete;

  // The status is noted before anything can fail, so `download_package` can tell a broken transfer
  // from an unreachable server. The file is created only once status and announced length have
  // passed.
  std::expected<http::BodyWanted, std::string> begin(const http::ResponseHead& head) override {
    status_ = head.status;
    if (!head.is_success()) return http::BodyWanted::no;
    if (const auto length = head.content_length(); length && *length > limit_) return refuse_size();
    fd_ = UniqueFd(zip::open_for_writing(file_));
    if (!fd_) {
      failure_ = addon_error("Die Zieldatei liess sich nicht anlegen: " + os_error_text(errno));
      return std::unexpected(failure_->message());
    }
    return http::BodyWanted::yes;
  }

  std::expected<void, std::string> write(std::string_view piece) override {
    received_ += piece.size();
    // Checked before the write, so the piece that crosses the limit never reaches the file. This
    // also covers an answer that announces no length. With the default of 67108864 bytes, exactly
    // that many pass and one more is refused.
    if (received_ > limit_) return refuse_size();
    digest_.add(piece);
    if (auto written = write_all(fd_.get(), piece); !written) {
      const std::string reason = os_error_text(written.error());
      failure_ = addon_error("Schreiben fehlgeschlagen: " + reason);
      return std::unexpected(reason);
    }
    return {};
  }

  // Flushes and closes before giving the digest, so a late write error is reported instead of a
  // digest for content that never reached the disk.
  Result<std::string> finish() {
    if (fd_ && ::fsync(fd_.get()) != 0) {
      return fail(addon_error("Schreiben fehlgeschlagen: " + os_error_text(errno)));
    }
    if (auto closed = fd_.close(); !closed) {
      return fail(addon_error("Schreiben fehlgeschlagen: " + os_error_text(closed.error())));
    }
    return digest_.finish();
  }

  int status() const { return status_; }
  const std::optional<AppError>& failure() const { return failure_; }

 private:
  // The full error is kept in `failure_` because the sink interface carries only a string. The
  // shift turns bytes into whole MiB: 67108864 >> 20 gives 64.
  std::unexpected<std::string> refuse_size() {
    failure_ = addon_error(fmt::format("Der Download brach ab: das Paket ist größer als {} MiB", limit_ >> 20));
    return std::unexpected(failure_->message());
  }

  fs::path file_;
  std::uint64_t limit_;
  Sha256 digest_;
  UniqueFd fd_;
  // Stays 0 until a response head arrives.
  int status_ = 0;
  std::uint64_t received_ = 0;
  std::optional<AppError> failure_;
};

// A refused name is skipped and counts as success; an error returned from here ends the whole
// extraction.
Result<void> extract_entry(zip_t* archive, zip_uint64_t index, const fs::path& folder, std::uint64_t& budget) {
  const char* raw_name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
  if (raw_name == nullptr) return fail(addon_error("Das Paket ist beschädigt: " + std::string(zip_strerror(archive))));
  const std::string_view name(raw_name);
  const auto relative = entry_relative_path(name);
  if (relative.empty()) {
    log::warn(kAddonsLogTarget, "Eintrag mit unzulässigem Pfad übergangen", {{"name", name}});
    return {};
  }
  const auto target = folder / relative;
  std::error_code error;
  // The raw name is tested because `relative` has lost its trailing separator: "img/" became
  // "img".
  if (name.ends_with('/') || name.ends_with('\\')) {
    fs::create_directories(target, error);
    if (error) return fail(addon_error("Verzeichnis nicht anlegbar: " + error.message()));
    return {};
  }
  auto entry = zip::open_entry(archive, index, budget);
  if (!entry) return fail(addon_error("Das Paket ist beschädigt: " + entry.error()));
  // `budget` belongs to the caller, so each file lowers what later ones may use: after a 56 MiB
  // file, 200 of the 256 MiB remain.
  budget -= entry->size;
  // An archive may hold "img/a.png" without an entry for "img/".
  fs::create_directories(target.parent_path(), error);
  if (error) return fail(addon_error("Verzeichnis nicht anlegbar: " + error.message()));
  UniqueFd fd(zip::open_for_writing(target));
  if (!fd) return fail(addon_error("Datei nicht schreibbar: " + os_error_text(errno)));
  auto copied = zip::copy_entry(*entry, fd.get());
  // A close error counts only if the copy went well; otherwise it would hide the earlier copy
  // error.
  if (auto closed = fd.close(); !closed && copied) copied = std::unexpected(os_error_text(closed.error()));
  if (!copied) return fail(addon_error("Schreiben fehlgeschlagen: " + copied.error()));
  return {};
}

}  // namespace

Result<std::string> download_package(const std::string& url, const fs::path& file, const AddonNetwork& network) {
  http::Request request(http::Method::get, url);
  request.low_speed =
      http::LowSpeedLimit{.bytes_per_second = network.lowest_package_rate, .duration = network.stall_timeout};
  const http::Client client(network.client_options());
  PackageSink sink(file, network.max_package_bytes);
  auto head = client.stream(request, sink);
  // The sink's own error goes first because it names the cause, such as the size cap or a failed
  // write. Failing that, a status other than 0 means the server had already answered.
  if (!head) {
    if (sink.failure()) return fail(*sink.failure());
    if (sink.status() != 0) return fail(addon_error("Der Download brach ab: " + head.error().text));
    return fail(addon_error("Das Paket ist nicht erreichbar: " + head.error().text));
  }
  if (!head->is_success())
    return fail(addon_error(fmt::format("Das Paket antwortet mit {}.", http::status_text(head->status))));
  return sink.finish();
}

// Splits at both separators and drops empty and "." parts: "/a//./b\c.txt" gives "a/b/c.txt". A
// ".." part or a ":" as in "C:\x" refuses the whole name. A name without a real part, such as
// "./", comes back empty too.
fs::path entry_relative_path(std::string_view name) {
  fs::path relative;
  for (std::size_t start = 0; start <= name.size();) {
    const auto end = std::min(name.find_first_of("/\\", start), name.size());
    const auto part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.find(':') != std::string_view::npos) return {};
    relative /= std::string(part);
  }
  return relative;
}

Result<void> extract_addon_package(const fs::path& package, const fs::path& folder) {
  if (::access(package.c_str(), R_OK) != 0)
    return fail(addon_error("Das Paket ist nicht lesbar: " + os_error_text(errno)));
  auto archive = zip::open_archive(package);
  if (!archive) return fail(addon_error("Das Paket ist kein ZIP-Archiv: " + archive.error()));
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(addon_error("Das Zielverzeichnis fehlt: " + error.message()));
  const zip_int64_t count = zip_get_num_entries(archive->get(), 0);
  // The sign is checked before the cast, which would turn -1 into a huge count. Exactly 10000
  // entries still pass.
  if (count < 0 || static_cast<std::uint64_t>(count) > kMaxPackageEntries) {
    return fail(addon_error(fmt::format("Das Paket ist beschädigt: mehr als {} Einträge", kMaxPackageEntries)));
  }
  std::uint64_t budget = kMaxUnpackedBytes;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    // Stops at the first failure; entries unpacked so far stay in `folder`.
    if (auto extracted = extract_entry(archive->get(), index, folder, budget); !extracted) return extracted;
  }
  return {};
}

}  // namespace zarvo::addons
