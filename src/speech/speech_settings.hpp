/*
 * Defaults live in the member initialisers, so a default-constructed record means local processing
 * with voice-activity detection on.
 */
#pragma once
// The settings the speech side reads, with the names of the settings record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::speech {

enum class ProcessingMode : std::uint8_t { local, ai_enhanced };
// The underscore is there because auto is a keyword.
enum class WhisperBackend : std::uint8_t { auto_, cpu, cuda, vulkan, tensor_rt };

struct Settings {
  ProcessingMode mode = ProcessingMode::local;
  struct {
    float vad_sensitivity = 0.5F;
    bool vad_enabled = true;
  } audio;
  struct {
    std::string model = "large-v3-turbo";
    std::string language = "de";
    WhisperBackend backend = WhisperBackend::auto_;
    // Empty is not the same as 0: thread_count picks a default for an empty optional but returns a
    // set value unchanged.
    std::optional<std::uint32_t> threads;
    bool keep_model_loaded = true;
    std::optional<std::uint32_t> unload_after_idle_mins;
    std::vector<std::string> vocabulary;
    bool flash_attn = false;
    bool no_timestamps = false;
  } whisper;
  struct {
    bool enabled = false;
    std::optional<std::string> command_word;
    bool diktat_nachbearbeiten = true;
  } gemini;
};

}  // namespace zarvo::speech
