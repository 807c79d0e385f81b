#pragma once
// Where model files live and what state a model is in, read from the disk
// alone: a model counts as verified only through its check mark.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "speech/model_catalogue.hpp"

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

// A copy in the folder of preinstalled models that has the catalogue size.
std::optional<std::filesystem::path> preinstalled_model_path(const ModelFolders& folders, const ModelEntry& entry);

std::filesystem::path check_mark_path(const std::filesystem::path& models_dir, const ModelEntry& entry);

}  // namespace zarvo::speech
