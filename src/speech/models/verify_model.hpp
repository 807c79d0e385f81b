#pragma once
// Checking an installed model file against its catalogue digest, and the
// check mark that records a match.

#include <asio.hpp>

#include "base/clock.hpp"
#include "base/event_sink.hpp"
#include "base/result.hpp"
#include "speech/models/model_files.hpp"

namespace zarvo::speech::models {

// Hashes the model file to its end with "verifying" reports. A match writes
// the check mark; a mismatch removes it, so the model no longer reads as
// ready, and fails with `model_corrupt`.
// write_check_mark on the blocking pool.
asio::awaitable<Result<void>> write_check_mark_on_pool(std::filesystem::path models_dir, ModelEntry entry);

asio::awaitable<Result<void>> verify_model(const std::filesystem::path& models_dir, const ModelEntry& entry,
                                           EventSink& events, const Clock& clock);

}  // namespace zarvo::speech::models
