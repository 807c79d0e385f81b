#pragma once
// The check mark beside a model file: the catalogue digest, written only
// after the file's SHA-256 matched it.

#include <asio.hpp>

#include "base/result.hpp"
#include "speech/model_files.hpp"

namespace zarvo::speech::models {

// Replaces the mark with the row's digest text; `internal` "Prüfmarke nicht
// schreibbar: {}" on failure. On the blocking pool.
asio::awaitable<Result<void>> write_check_mark(const std::filesystem::path& models_dir, const ModelEntry& entry);

// Deletes the mark; a mark that is not there is no failure. On the blocking
// pool.
asio::awaitable<Result<void>> remove_check_mark(const std::filesystem::path& models_dir, const ModelEntry& entry);

}  // namespace zarvo::speech::models
