#include "speech/models/model_info_json.hpp"

#include <nlohmann/json.hpp>

namespace zarvo::speech::models {
namespace {

nlohmann::ordered_json to_json(const ModelInfo& info) {
  const auto& entry = info.entry;
  return {
      {"id", entry.id},
      {"label", entry.label},
      {"fileName", entry.file_name},
      {"sizeBytes", entry.size_bytes},
      {"sha256", entry.sha256},
      {"quantization", entry.quantization},
      {"approxMemoryMb", entry.approx_memory_mb},
      {"note", entry.note},
      {"repo", entry.repo},
      {"revision", entry.revision},
      {"state", std::string(model_state_word(info.state))},
      {"bytesOnDisk", info.bytes_on_disk},
      {"path", info.path},
      {"bundled", info.bundled},
  };
}

}  // namespace

std::string serialize_model_info(const ModelInfo& info) { return to_json(info).dump(); }

std::string serialize_model_list(const std::vector<ModelInfo>& infos) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& info : infos) list.push_back(to_json(info));
  return list.dump();
}

}  // namespace zarvo::speech::models
