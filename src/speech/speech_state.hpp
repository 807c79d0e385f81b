#pragma once
// The one shared record of the speech side for the whole run: the loaded
// recogniser and what it was loaded for, the load lock, the compute-path
// note, the time of last use, the voice-activity model and the cancel token
// of a running model download.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.hpp"
#include "base/runtime/async_mutex.hpp"
#include "base/rw_locked.hpp"
#include "core/config/settings.hpp"
#include "speech/download/run_slot.hpp"
#include "speech/models/model_catalogue.hpp"
#include "speech/models/model_files.hpp"
#include "speech/recognizer.hpp"
#include "speech/vad.hpp"
#include "speech/whisper_model.hpp"

namespace zarvo::speech {

// What the loaded recogniser was loaded for.
struct LoadKey {
  std::string model_id;
  std::uint32_t threads = 0;
  bool flash_attn = false;
  core::WhisperBackend backend = core::WhisperBackend::auto_;
  bool operator==(const LoadKey&) const = default;
};

struct GpuInfo {
  std::uint64_t free_vram_mb = 0;
  // Whether the build's CUDA back end got the card as a device: without a
  // CUDA runtime that starts, a card the driver reports cannot be used.
  bool cuda_device = true;
};

// The machine probes a load runs (they log what they find); the hardware
// report provides the real ones.
struct HardwareProbes {
  std::function<void()> detect_system = [] {};
  std::function<std::optional<GpuInfo>()> detect_gpu = [] { return std::optional<GpuInfo>{}; };
};

struct SpeechEnvironment {
  ModelFolders folders;
  ComputeBackend compiled_backend = ComputeBackend::cpu;
  const ModelCatalogue* catalogue = &builtin_catalogue();
  const Clock* clock = &system_clock();
  HardwareProbes probes;
  // The blocking model load; tests wrap it to watch loads run.
  std::function<Result<LoadedWhisper>(const WhisperLoadRequest&)> load_whisper = load_whisper_blocking;
};

struct SpeechState {
  explicit SpeechState(SpeechEnvironment environment) : env(std::move(environment)) {}

  const SpeechEnvironment env;
  RwLocked<std::shared_ptr<Recognizer>> recognizer;
  runtime::AsyncMutex load_lock;
  download::RunSlot download_cancel;
  RwLocked<std::optional<std::string>> note;
  RwLocked<std::optional<LoadKey>> loaded_key;
  RwLocked<std::optional<std::chrono::steady_clock::time_point>> last_used;
  RwLocked<std::shared_ptr<VadModel>> vad;
  runtime::AsyncMutex vad_load_lock;
  std::atomic<bool> loading{false};
};

// Empties the recogniser slot (without the load lock); running holders keep
// their reference.
void unload_model(SpeechState& speech);

// The recogniser in the slot when it was loaded for exactly `key`.
std::shared_ptr<Recognizer> matching_recognizer(const SpeechState& speech, const LoadKey& key);

}  // namespace zarvo::speech
