/*
 * Runs the installation as a chain of awaited steps, each finished before the next begins. Old
 * files that can be taken over end it at once; otherwise the archives are handled one after
 * another through resume point, download, digest check, unpacking and deletion. The steps share
 * the partial file in the shared folder, which stays after a cancel so that a later run can go on
 * from it. The first failure ends the installation and leaves the files of earlier archives in
 * place.
 */
#include "speech/cuda/runtime_installer.hpp"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"
#include "base/result.hpp"
#include "base/runtime/blocking_job.hpp"
#include "speech/cuda/adopt_old_files.hpp"
#include "speech/cuda/cublas_release.hpp"
#include "speech/cuda/extract_runtime.hpp"
#include "speech/cuda/runtime_status.hpp"
#include "speech/download/blocking_step.hpp"
#include "speech/download/partial_download.hpp"
#include "speech/file_hash.hpp"
#include "speech/models/model_catalogue.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

constexpr download::ServerWording kNvidiaWording{
    .log_target = kCudaLogTarget,
    .restart_warning = "Kein Fortsetzen möglich, der Download beginnt neu",
    .timeout = "NVIDIA ist nicht erreichbar.",
    .no_connection = "NVIDIA ist nicht erreichbar.",
    .transfer_failed = "Übertragung fehlgeschlagen: ",
    .status_refused = "NVIDIA antwortete mit ",
};

// Where an archive's bytes sit in the progress the installation reports: the
// bar runs once over all archives, up to the release's download size.
struct ProgressPlace {
  // The sizes of the archives already dealt with; it moves on between archives, while the total
  // stays fixed.
  std::uint64_t before = 0;
  std::uint64_t total = 0;
};

fs::path partial_archive(const CudaConfig& config, const RuntimeArchive& archive) {
  return config.shared_dir / partial_archive_name(archive);
}

// The take-over and the shared folder, before any archive.
Result<bool> prepare(const CudaConfig& config) {
  // True means that nothing is left to download, so the caller stops before any archive.
  if (adopt_old_cuda_files(config)) return true;
  std::error_code error;
  // A folder that already exists is no error here, so a repeated installation passes.
  fs::create_directories(config.shared_dir, error);
  if (error) return fail(AppError::internal("Verzeichnis nicht anlegbar: " + os_error_text(error.value())));
  return false;
}

// The bytes to resume an archive from; none when an earlier installation
// already placed its files (it failed on a later archive). A partial archive
// of full size or more is not trusted.
std::optional<std::uint64_t> resume_point(const CudaConfig& config, const RuntimeArchive& archive) {
  // One absent file is enough to fetch the whole archive again. An archive that lists no files
  // would count as placed.
  if (std::ranges::all_of(
          archive.files, [&](const RuntimeFile& file) { return regular_file_exists(config.shared_dir / file.name); })) {
    // Not the same as 0, which asks for a download from the first byte.
    return std::nullopt;
  }
  return download::resume_offset(partial_archive(config, archive), archive.size_bytes);
}

// The hashing reports about a model file; here the file is the archive.
AppError archive_read_error(const AppError& error) {
  constexpr std::string_view kModelFileUnreadable = "Modelldatei nicht lesbar: ";
  if (error.kind() == ErrorKind::model_missing)
    return AppError::internal("Archiv nicht lesbar: " + os_error_text(ENOENT));
  // The prefix has to match the hashing's text exactly, or the error passes through unchanged.
  // "Modelldatei nicht lesbar: X" becomes "Archiv nicht lesbar: X", keeping the system's reason.
  if (error.detail().starts_with(kModelFileUnreadable)) {
    return AppError::internal("Archiv nicht lesbar: " + error.detail().substr(kModelFileUnreadable.size()));
  }
  return error;
}

// `have` has to come from resume_point() for the same archive, as it sets both the requested range
// and the place where writing goes on.
asio::awaitable<Result<void>> download_archive(const CudaConfig& config, const RuntimeArchive& archive,
                                               ProgressPlace place, std::uint64_t have, const CancelToken& cancel,
                                               EventSink& events) {
  if (have > 0) log::info(kCudaLogTarget, "Download der CUDA-Laufzeit wird fortgesetzt", {{"have", have}});
  download::PartialDownload request{
      .url = config.download_base + archive.url_path,
      .user_agent = std::string(kCudaUserAgent),
      .partial_path = partial_archive(config, archive),
      .have = have,
      .expected_size = archive.size_bytes,
      .progress_id = std::string(kCudaProgressId),
      .progress_before = place.before,
      .progress_total = place.total,
  };
  // The job borrows `request` from this coroutine's frame, which stays alive because the job is
  // awaited below.
  auto job = [&request, &cancel, &events] {
    return download::download_to_partial_file(request, kNvidiaWording, cancel, events, system_clock());
  };
  const auto transferred = co_await download::run_blocking_step(std::move(job), "Übertragung fehlgeschlagen: ");
  CO_TRY(transferred);
  const auto end = *transferred;
  // Tested before the length, since a cancelled file is usually short and would otherwise be
  // reported as an incomplete download.
  if (end.cancelled) {
    log::info(kCudaLogTarget, "Download abgebrochen, Teilstück bleibt erhalten", {{"done", end.done}});
    co_return fail(AppError::cancelled());
  }
  // A short and an overlong file both fail: of 1000 expected bytes, neither 990 nor 1010 will do.
  // The short one stays for the next attempt to resume.
  co_return download::require_complete(end.done, archive.size_bytes);
}

asio::awaitable<Result<void>> verify_archive(const CudaConfig& config, const RuntimeArchive& archive,
                                             ProgressPlace place, EventSink& events) {
  // Uses the same id, offset and total as the download, so both phases report on one scale.
  const ProgressTarget progress{events, std::string(kCudaProgressId), place.total, system_clock(), place.before};
  auto hashing = hash_file_with_progress(partial_archive(config, archive), progress);
  auto digest = co_await std::move(hashing);
  if (!digest) co_return fail(archive_read_error(digest.error()));
  // A file of the right length with the wrong digest cannot be mended by resuming, so it is
  // deleted before the error is returned and the next attempt starts from zero.
  if (!digest_matches(*digest, archive.sha256)) {
    auto deleting = download::delete_ignoring_failure(partial_archive(config, archive));
    co_await std::move(deleting);
    log::error(kCudaLogTarget, "Prüfsumme der CUDA-Laufzeit falsch", {{"erhalten", *digest}});
    co_return fail(AppError(ErrorKind::model_corrupt));
  }
  co_return Result<void>{};
}

asio::awaitable<Result<void>> extract_archive(const CudaConfig& config, const RuntimeArchive& archive) {
  auto job = [&config, &archive] {
    return extract_cuda_files(archive, config.shared_dir, partial_archive(config, archive));
  };
  auto joined = co_await runtime::run_blocking_job(std::move(job));
  // The runtime's own reason: the job did not finish.
  if (!joined) co_return fail(AppError::internal("Entpacken abgebrochen: " + joined.error()));
  // Two results are nested: the outer one says whether the job ran to its end, the inner one what
  // the unpacking returned.
  co_return *joined;
}

// One archive: resume or start its download, check it, place its files and
// delete it. From the check on a cancel has no effect: the archive is whole.
asio::awaitable<Result<void>> install_archive(const CudaConfig& config, const RuntimeArchive& archive,
                                              ProgressPlace place, const CancelToken& cancel, EventSink& events) {
  // The optional inside the Result keeps three outcomes apart: a failed step, files already
  // placed, and an offset that may be 0.
  auto resume_job = [&config, &archive] { return Result<std::optional<std::uint64_t>>(resume_point(config, archive)); };
  const auto have = co_await download::run_blocking_step(std::move(resume_job), "Verzeichnis nicht anlegbar: ");
  CO_TRY(have);
  if (!*have) co_return Result<void>{};
  if (auto downloaded = co_await download_archive(config, archive, place, **have, cancel, events); !downloaded)
    co_return downloaded;
  if (auto verified = co_await verify_archive(config, archive, place, events); !verified) co_return verified;
  // A failure here leaves the full-size archive behind. Unless all its files were placed, the next
  // installation's resume point discards it and downloads it afresh.
  if (auto extracted = co_await extract_archive(config, archive); !extracted) co_return extracted;
  auto deleting = download::delete_ignoring_failure(partial_archive(config, archive));
  co_await std::move(deleting);
  co_return Result<void>{};
}

}  // namespace

// The arguments are held by reference across every suspension, so the caller has to keep them
// alive until the coroutine has finished.
asio::awaitable<Result<void>> cuda_runtime_installer(const CudaConfig& config, const CancelToken& cancel,
                                                     EventSink& events) {
  auto prepare_job = [&config] { return prepare(config); };
  // The prefix is used only when the job cannot be joined; an error from prepare() itself arrives
  // unchanged.
  const auto adopted = co_await download::run_blocking_step(std::move(prepare_job), "Verzeichnis nicht anlegbar: ");
  CO_TRY(adopted);
  if (*adopted) {
    log::info(kCudaLogTarget, "CUDA-Laufzeit aus dem Altbestand übernommen, kein Download nötig");
    co_return Result<void>{};
  }
  ProgressPlace place{0, download_bytes(config.release)};
  for (const auto& archive : config.release.archives) {
    if (auto installed = co_await install_archive(config, archive, place, cancel, events); !installed)
      co_return installed;
    // Added for a skipped archive too, so the later ones keep their place. With archives of 600
    // and 400 bytes, the second counts from 600 up to 1000.
    place.before += archive.size_bytes;
  }
  log::info(kCudaLogTarget, "CUDA-Laufzeit eingerichtet", {{"version", config.release.version}});
  co_return Result<void>{};
}

}  // namespace zarvo::speech::cuda
