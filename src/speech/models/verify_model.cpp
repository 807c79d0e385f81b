/*
 * Hashes an installed model file, compares the digest with the catalogue entry and brings the
 * check mark on disk in line with the outcome. A failed hash or file step ends the check with its
 * own error, and success is returned only once the mark is written.
 */
#include "speech/models/verify_model.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "speech/download/blocking_step.hpp"
#include "speech/file_hash.hpp"

namespace zarvo::speech::models {

// Takes its arguments by value so that the coroutine owns them across suspensions; both then move
// into the closure handed to the pool.
asio::awaitable<Result<void>> write_check_mark_on_pool(std::filesystem::path models_dir, ModelEntry entry) {
  auto write = [models_dir = std::move(models_dir), entry = std::move(entry)] {
    return write_check_mark(models_dir, entry);
  };
  co_return co_await download::run_blocking_step(std::move(write), "Prüfmarke nicht schreibbar: ");
}

// The reference parameters are used after suspensions, so the caller must keep all four objects
// alive until the awaitable has finished.
asio::awaitable<Result<void>> verify_model(const std::filesystem::path& models_dir, const ModelEntry& entry,
                                           EventSink& events, const Clock& clock) {
  const ProgressTarget progress{events, entry.id, entry.size_bytes, clock};
  auto hashing = hash_file_with_progress(models_dir / entry.file_name, progress);
  const auto digest = co_await std::move(hashing);
  CO_TRY(digest);
  if (!digest_matches(*digest, entry.sha256)) {
    log::error(kModelsLogTarget, "Prüfsumme stimmt nicht",
               {{"model", entry.id}, {"erwartet", entry.sha256}, {"erhalten", *digest}});
    // An old mark would let the damaged file pass as ready and be loaded
    // unchecked.
    auto remove = [models_dir, entry] { return remove_check_mark(models_dir, entry); };
    // If the mark cannot be removed, that error is returned in place of model_corrupt.
    if (auto removed = co_await download::run_blocking_step(std::move(remove), "Löschen fehlgeschlagen: "); !removed) {
      co_return removed;
    }
    co_return fail(AppError(ErrorKind::model_corrupt));
  }
  if (auto written = co_await write_check_mark_on_pool(models_dir, entry); !written) co_return written;
  log::info(kModelsLogTarget, "Prüfsumme bestätigt", {{"model", entry.id}});
  co_return Result<void>{};
}

}  // namespace zarvo::speech::models
