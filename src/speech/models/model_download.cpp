/*
 * Brings one model into the models folder and writes its check mark only once the file's SHA-256
 * equals the catalogue digest. A ready model ends the call at once; otherwise a preinstalled copy
 * is tried first and the model host second. A download grows in a .part file, which is kept on
 * cancel so that a later call can resume it, and it gets its final name only after the digest
 * matched. Failures return early through the result macros, before any later step runs.
 */
#include "speech/models/model_download.hpp"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/environment.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"
#include "base/result.hpp"
#include "base/text.hpp"
#include "speech/download/blocking_step.hpp"
#include "speech/download/partial_download.hpp"
#include "speech/file_hash.hpp"
#include "speech/models/verify_model.hpp"

namespace zarvo::speech::models {
namespace {

namespace fs = std::filesystem;

constexpr download::ServerWording kModelHostWording{
    .log_target = kModelsLogTarget,
    .restart_warning = "Der Server unterstützt keine Fortsetzung, der Download beginnt neu",
    .timeout = "Der Modellserver antwortet nicht.",
    .no_connection = "Keine Verbindung zum Modellserver. Prüfe die Internetverbindung.",
    .transfer_failed = "Übertragungsfehler: ",
    .status_refused = "Der Modellserver antwortete mit ",
};

// Appends to the whole name, so model.bin becomes model.bin.part; replacing the extension would
// lose the .bin.
fs::path with_suffix(fs::path path, std::string_view suffix) {
  path += suffix;
  return path;
}

Result<void> create_models_dir(const fs::path& models_dir) {
  std::error_code error;
  fs::create_directories(models_dir, error);
  if (error) return fail(AppError::internal("Modellverzeichnis nicht anlegbar: " + os_error_text(error.value())));
  return {};
}

// A rename where the system allows it, else a copy, after which the
// preinstalled file is deleted where its folder allows it.
Result<void> take_over_file(const fs::path& models_dir, const fs::path& source, const fs::path& target) {
  if (auto created = create_models_dir(models_dir); !created) return created;
  // A rename cannot cross file systems; this or any other failure of it leads to the copy below.
  if (std::rename(source.c_str(), target.c_str()) == 0) return {};
  std::error_code error;
  // Overwriting must be allowed, because an unverified or damaged file may already lie at the
  // target.
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  if (error) return fail(AppError::internal("Beigelegtes Modell nicht kopierbar: " + os_error_text(error.value())));
  // The error is ignored because the copy is already in place; a source in a read-only folder
  // simply stays.
  fs::remove(source, error);
  return {};
}

asio::awaitable<Result<std::string>> hash_with_reports(const ModelDownloadContext& context, const ModelEntry& entry,
                                                       const fs::path& path) {
  // The sink and clock are held by reference, so the context must outlive the hashing. The bytes
  // before this file stay 0, as the reports count a single file.
  const ProgressTarget progress{context.events, entry.id, entry.size_bytes, context.clock};
  auto hashing = hash_file_with_progress(path, progress);
  co_return co_await std::move(hashing);
}

// An error during the check reads as not there instead of throwing.
bool path_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// Tells a copy that passed the digest check from a corrupt one, and for the latter whether the
// source is still in its folder. A source that stays would be found again by the next request.
enum class CopyOutcome { taken, corrupt_gone, corrupt_left };

// Steps of the preinstalled copy; a corrupt copy is reported apart from
// other failures so that one that cannot be deleted does not block the
// download.
asio::awaitable<Result<CopyOutcome>> take_over_preinstalled(const ModelDownloadContext& context,
                                                            const ModelEntry& entry, const fs::path& source,
                                                            const fs::path& target) {
  log::info(kModelsLogTarget, "Modell aus dem Paket", {{"model", entry.id}, {"quelle", source}});
  auto move = [models_dir = context.folders.models_dir, source, target] {
    return take_over_file(models_dir, source, target);
  };
  CO_TRY(co_await download::run_blocking_step(std::move(move), "Beigelegtes Modell nicht kopierbar: "));
  // Hashing follows the move and reads the file at its final place, so damage done while copying
  // is caught too.
  const auto digest = co_await hash_with_reports(context, entry, target);
  CO_TRY(digest);
  if (digest_matches(*digest, entry.sha256)) {
    CO_TRY(co_await write_check_mark_on_pool(context.folders.models_dir, entry));
    log::info(kModelsLogTarget, "Modell übernommen und geprüft", {{"model", entry.id}, {"bytes", entry.size_bytes}});
    co_return CopyOutcome::taken;
  }
  co_await download::delete_ignoring_failure(target);
  // After a rename the source is gone, but after a copy it remains if it could not be deleted.
  auto still_there = [source]() -> Result<bool> { return path_exists(source); };
  const auto left = co_await download::run_blocking_step(std::move(still_there), "");
  log::error(kModelsLogTarget, "Beigelegtes Modell beschädigt", {{"model", entry.id}, {"erhalten", *digest}});
  // If the check itself failed, the source counts as gone, and the request ends as corrupt instead
  // of going on to the model host.
  co_return left.value_or(false) ? CopyOutcome::corrupt_left : CopyOutcome::corrupt_gone;
}

asio::awaitable<Result<fs::path>> download_from_model_host(const ModelDownloadContext& context, const ModelEntry& entry,
                                                           const fs::path& target, const CancelToken& cancel) {
  const auto& models_dir = context.folders.models_dir;
  const auto partial = with_suffix(target, ".part");
  // The folder is created before the length to resume from is determined, and both run in one
  // blocking step.
  auto prepare = [models_dir, partial, size = entry.size_bytes]() -> Result<std::uint64_t> {
    TRY(create_models_dir(models_dir));
    return download::resume_offset(partial, size);
  };
  const auto prepared = co_await download::run_blocking_step(std::move(prepare), "Modellverzeichnis nicht anlegbar: ");
  CO_TRY(prepared);
  const auto have = *prepared;
  if (have > 0) log::info(kModelsLogTarget, "Download wird fortgesetzt", {{"model", entry.id}, {"have", have}});

  const download::PartialDownload request{
      .url = model_download_url(context.model_host, entry),
      .user_agent = std::string(kModelUserAgent),
      .partial_path = partial,
      .have = have,
      .expected_size = entry.size_bytes,
      .progress_id = entry.id,
  };
  // Capturing by reference works because this coroutine's frame holds the request and stays
  // suspended until the step has ended.
  auto transfer = [&request, &cancel, &context] {
    return download::download_to_partial_file(request, kModelHostWording, cancel, context.events, context.clock);
  };
  const auto transferred = co_await download::run_blocking_step(std::move(transfer), "Übertragungsfehler: ");
  CO_TRY(transferred);
  const auto end = *transferred;
  // A cancel arrives as an ordinary end of the transfer, so it is handled before the completeness
  // check, which would otherwise judge the short file.
  if (end.cancelled) {
    log::info(kModelsLogTarget, "Download abgebrochen, Teilstück bleibt erhalten",
              {{"model", entry.id}, {"done", end.done}});
    co_return fail(AppError::cancelled());
  }
  CO_TRY(download::require_complete(end.done, entry.size_bytes));

  // From here on a cancel has no effect: the file is complete.
  const auto digest = co_await hash_with_reports(context, entry, partial);
  CO_TRY(digest);
  if (!digest_matches(*digest, entry.sha256)) {
    // A partial file with a wrong digest must go, or the next request would build on its bad
    // bytes.
    co_await download::delete_ignoring_failure(partial);
    log::error(kModelsLogTarget, "Prüfsumme nach Download falsch", {{"model", entry.id}, {"erhalten", *digest}});
    co_return fail(AppError(ErrorKind::model_corrupt));
  }
  // Both names lie in the same folder, so the rename replaces an older file in one step and the
  // target does not hold a half-written download.
  auto rename = [partial, target]() -> Result<void> {
    if (std::rename(partial.c_str(), target.c_str()) == 0) return {};
    return fail(AppError::internal("Umbenennen fehlgeschlagen: " + os_error_text(errno)));
  };
  CO_TRY(co_await download::run_blocking_step(std::move(rename), "Umbenennen fehlgeschlagen: "));
  // The mark comes last: a stop before this point leaves a complete file that does not yet count
  // as verified.
  CO_TRY(co_await write_check_mark_on_pool(models_dir, entry));
  log::info(kModelsLogTarget, "Modell geladen und geprüft", {{"model", entry.id}, {"bytes", end.done}});
  co_return target;
}

}  // namespace

std::string model_host_from_environment() {
  auto host = environment_base_address(kModelHostVariable).value_or(std::string());
  // No value and an empty value both lead to the default host.
  return host.empty() ? std::string(kModelHost) : host;
}

std::string model_download_url(std::string_view model_host, const ModelEntry& entry) {
  // The slashes are added here, so a host that ends in one would give a double slash.
  return std::string(model_host) + "/" + entry.repo + "/resolve/" + entry.revision + "/" + entry.file_name;
}

asio::awaitable<Result<fs::path>> model_download(const ModelDownloadContext& context, const ModelEntry& entry,
                                                 const CancelToken& cancel) {
  const auto target = context.folders.models_dir / entry.file_name;
  // Only the ready state skips the work; a file that is present but unverified or damaged goes
  // through the steps below.
  if (model_info(context.folders, entry).state == ModelState::ready) co_return target;
  if (const auto preinstalled = preinstalled_model_path(context.folders, entry)) {
    const auto taken = co_await take_over_preinstalled(context, entry, *preinstalled, target);
    CO_TRY(taken);
    if (*taken == CopyOutcome::taken) co_return target;
    // This request fails, but with the source gone a repeated one finds no preinstalled copy and
    // goes to the model host.
    if (*taken == CopyOutcome::corrupt_gone) co_return fail(AppError(ErrorKind::model_corrupt));
    // A damaged copy that cannot be deleted would block every download: it
    // is passed over from now on, and the model host serves this request.
    reject_preinstalled_copy(*preinstalled);
  }
  co_return co_await download_from_model_host(context, entry, target, cancel);
}

}  // namespace zarvo::speech::models
