#pragma once
// Graphics card or processor for a model load, and the note that explains a
// path other than the one the user asked for.

#include <cstdint>
#include <optional>
#include <string>

#include "core/config/settings.hpp"
#include "speech/compute_backend.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::speech {

struct ComputePath {
  bool use_gpu = false;
  std::optional<std::string> note;
  bool operator==(const ComputePath&) const = default;
};

// `gpu` is the probe's answer (absent: no NVIDIA card); the CPU build never
// requests the card, and the CUDA build uses it only as a device of its
// CUDA back end.
ComputePath choose_compute_path(ComputeBackend compiled, core::WhisperBackend wish, const std::optional<GpuInfo>& gpu,
                                std::uint32_t approx_memory_mb);

}  // namespace zarvo::speech
