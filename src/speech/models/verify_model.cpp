#include "speech/models/verify_model.hpp"

#include "base/log.hpp"
#include "speech/file_hash.hpp"
#include "speech/models/check_mark.hpp"
#include "speech/models/models_log_target.hpp"

namespace zarvo::speech::models {

asio::awaitable<Result<void>> verify_model(const std::filesystem::path& models_dir, const ModelEntry& entry,
                                           EventSink& events, const Clock& clock) {
  const ProgressTarget progress{events, entry.id, entry.size_bytes, clock};
  auto hashing = hash_file_with_progress(models_dir / entry.file_name, progress);
  const auto digest = co_await std::move(hashing);
  if (!digest) co_return fail(digest.error());
  if (!digest_matches(*digest, entry.sha256)) {
    log::error(kModelsLogTarget, "Prüfsumme stimmt nicht",
               {{"model", entry.id}, {"erwartet", entry.sha256}, {"erhalten", *digest}});
    // An old mark would let the damaged file pass as ready and be loaded
    // unchecked.
    if (auto removed = co_await remove_check_mark(models_dir, entry); !removed) co_return removed;
    co_return fail(AppError(ErrorKind::model_corrupt));
  }
  if (auto written = co_await write_check_mark(models_dir, entry); !written) co_return written;
  log::info(kModelsLogTarget, "Prüfsumme bestätigt", {{"model", entry.id}});
  co_return Result<void>{};
}

}  // namespace zarvo::speech::models
