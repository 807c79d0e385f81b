#pragma once
// The speech models the program knows: three Whisper models for recognition
// and the Silero model for voice-activity detection. The built-in catalogue
// is constant; tests hand the engine a catalogue of small fixture files.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace zarvo::speech {

struct ModelEntry {
  std::string id;
  std::string label;
  std::string file_name;
  std::string sha256;
  std::string quantization;
  std::string note;
  std::string repo;
  std::string revision;
  std::uint64_t size_bytes = 0;
  std::uint32_t approx_memory_mb = 0;
};

class ModelCatalogue {
 public:
  ModelCatalogue(std::vector<ModelEntry> whisper_models, ModelEntry vad_model);

  const std::vector<ModelEntry>& whisper_models() const { return whisper_models_; }
  const ModelEntry& vad_model() const { return vad_model_; }

  // The row with exactly this id, the voice-activity row included; else
  // `config_invalid` "Unbekanntes Modell „{id}“.".
  Result<ModelEntry> find_model(std::string_view id) const;

 private:
  std::vector<ModelEntry> whisper_models_;
  ModelEntry vad_model_;
};

const ModelCatalogue& builtin_catalogue();

// Same length and equal when ASCII letters are compared without case.
bool digest_matches(std::string_view a, std::string_view b);

}  // namespace zarvo::speech
