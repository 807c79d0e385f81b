#pragma once
// Where model files live and what state a model is in, read from the disk
// alone: a model counts as verified only through its check mark.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "speech/models/model_catalogue.hpp"

namespace zarvo::speech {

enum class ModelState : std::uint8_t { missing, partial, unverified, ready, damaged };

std::string_view model_state_word(ModelState state);

struct ModelFolders {
  std::filesystem::path models_dir;
  std::optional<std::filesystem::path> preinstalled_dir;
};

struct ModelInfo {
  ModelEntry entry;
  ModelState state = ModelState::missing;
  std::uint64_t bytes_on_disk = 0;
  std::string path;
  bool bundled = false;
};

// Never fails: every file-system error becomes a state.
ModelInfo model_info(const ModelFolders& folders, const ModelEntry& entry);

// A copy in the folder of preinstalled models that has the catalogue size
// and was not rejected.
std::optional<std::filesystem::path> preinstalled_model_path(const ModelFolders& folders, const ModelEntry& entry);

// A preinstalled copy whose digest proved wrong and that could not be
// deleted: passed over, and not offered as bundled, for the rest of the run.
void reject_preinstalled_copy(const std::filesystem::path& copy);

std::filesystem::path check_mark_path(const std::filesystem::path& models_dir, const ModelEntry& entry);

// Replaces the check mark with the row's digest text, to be called only
// after the file's digest matched; `internal` "Prüfmarke nicht schreibbar:
// {e}" on failure. Blocking.
Result<void> write_check_mark(const std::filesystem::path& models_dir, const ModelEntry& entry);

// Deletes the check mark; one that is not there is no failure. Blocking.
Result<void> remove_check_mark(const std::filesystem::path& models_dir, const ModelEntry& entry);

}  // namespace zarvo::speech
