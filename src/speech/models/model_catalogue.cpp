/*
 * Holds the fixed table of known models, looks rows up by id and compares digests. The table is
 * built on the first request and shared as a constant from then on.
 */
#include "speech/models/model_catalogue.hpp"

#include <algorithm>
#include <cctype>

namespace zarvo::speech {
namespace {

// The Whisper rows' files live in the public whisper.cpp repository at this
// revision.
constexpr const char* kWhisperRepo = "ggerganov/whisper.cpp";
// The revision is part of the download address, so it belongs with the digests and sizes in the
// rows; changing it means checking those as well.
constexpr const char* kWhisperRevision = "5359861c739e955e79d9a303bcbc70fb988958b1";

ModelCatalogue make_builtin() {
  // Values are matched to ModelEntry by position. The first eight are all strings, so two swapped
  // ones would still compile; the size in bytes and the memory estimate in MB close each row.
  std::vector<ModelEntry> whisper{
      {"large-v3-turbo-q5_0", "Large v3 Turbo (Q5)", "ggml-large-v3-turbo-q5_0.bin",
       "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2", "q5_0",
       "Kleinster Download, geringster Speicherbedarf. Empfohlen für den Einstieg.", kWhisperRepo, kWhisperRevision,
       574041195, 700},
      {"large-v3-turbo-q8_0", "Large v3 Turbo (Q8)", "ggml-large-v3-turbo-q8_0.bin",
       "317eb69c11673c9de1e1f0d459b253999804ec71ac4c23c17ecf5fbe24e259a1", "q8_0",
       "Guter Mittelweg zwischen Grösse und Genauigkeit.", kWhisperRepo, kWhisperRevision, 874188075, 1000},
      {"large-v3-turbo", "Large v3 Turbo (F16)", "ggml-large-v3-turbo.bin",
       "1fc70f774d38eb169993ac391eea357ef47c88757ef72ee5943879b7e8e2bc69", "f16",
       "Volle Genauigkeit. Auf einer Karte mit 12 GB unproblematisch.", kWhisperRepo, kWhisperRevision, 1624555275,
       1700},
  };
  ModelEntry vad{"silero-v6.2.0",
                 "Sprachaktivitätserkennung (Silero v6.2)",
                 "ggml-silero-v6.2.0.bin",
                 "2aa269b785eeb53a82983a20501ddf7c1d9c48e33ab63a41391ac6c9f7fb6987",
                 "f32",
                 "Erkennt, wo gesprochen wurde. Verkürzt jedes Diktat um Anlauf und Auslauf und verhindert erfundenen "
                 "Text bei Stille.",
                 "ggml-org/whisper-vad",
                 "9ffd54a1e1ee413ddf265af9913beaf518d1639b",
                 885098,
                 4};
  return ModelCatalogue(std::move(whisper), std::move(vad));
}

}  // namespace

ModelCatalogue::ModelCatalogue(std::vector<ModelEntry> whisper_models, ModelEntry vad_model)
    : whisper_models_(std::move(whisper_models)), vad_model_(std::move(vad_model)) {}

Result<ModelEntry> ModelCatalogue::find_model(std::string_view id) const {
  // The first match wins if an id occurs twice, and the caller gets its own copy of the row.
  for (const auto& entry : whisper_models_) {
    if (entry.id == id) return entry;
  }
  if (vad_model_.id == id) return vad_model_;
  return fail(AppError::config_invalid("Unbekanntes Modell „" + std::string(id) + "“."));
}

const ModelCatalogue& builtin_catalogue() {
  // A local static is initialised once even when several threads make the first call together.
  static const ModelCatalogue catalogue = make_builtin();
  return catalogue;
}

bool digest_matches(std::string_view a, std::string_view b) {
  // Differing lengths compare as unequal, so a cut digest does not match by its prefix: 1FC7
  // equals 1fc7, but 1fc does not. The casts are needed because tolower is undefined for negative
  // char values.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace zarvo::speech
