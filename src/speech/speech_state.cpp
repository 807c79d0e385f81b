/*
 * Drops the loaded recogniser and looks it up by load key.
 */
#include "speech/speech_state.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo::speech {
void unload_model(SpeechState& speech) {
  // The key goes first: a lookup that runs between these steps finds no key and reports no match.
  speech.loaded_key.replace(std::nullopt);
  speech.last_used.replace(std::nullopt);
  if (auto recognizer = speech.recognizer.take()) log::info(kSpeechLogTarget, "Modell entladen");
}

std::shared_ptr<Recognizer> matching_recognizer(const SpeechState& speech, const LoadKey& key) {
  auto recognizer = speech.recognizer.copy();
  if (!recognizer) return nullptr;
  const auto loaded = speech.loaded_key.copy();
  if (!loaded || *loaded != key) return nullptr;
  return recognizer;
}

}  // namespace zarvo::speech
