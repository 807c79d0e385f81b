/*
 * Judges a graphics card against a model's memory need. The checks run from the hardest obstacle
 * to the mildest: no card, unknown capability, a card too old, too little free memory. The first
 * one that applies supplies the reason, and only a card that passes them all is recommended.
 */
#include "speech/cuda/cuda_advice.hpp"

#include <charconv>

#include <fmt/format.h>

#include "base/float_text.hpp"

namespace zarvo::speech::cuda {
namespace {

// What a decimal floating-point reader accepts, the whole text.
std::optional<float> read_capability(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  float value = 0;
  const auto* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  // Reading must reach the end of the text: "8.9" gives 8.9, while "8.9 " or "8.9x" gives no
  // value.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

CudaAdvice not_recommended(bool usable, const hardware::GpuInfo& gpu, std::string reason) {
  return {usable, false, gpu.name, std::move(reason)};
}

}  // namespace

CudaAdvice cuda_advice(const std::optional<hardware::GpuInfo>& gpu, std::uint64_t need_mb) {
  if (!gpu) return {false, false, std::nullopt, "Es wurde keine NVIDIA-Karte gefunden."};
  const auto capability = read_capability(gpu->compute_capability);
  // An unreadable capability does not rule the card out: it stays usable but is not recommended.
  if (!capability) return not_recommended(true, *gpu, "Die Rechenfähigkeit der Karte liess sich nicht feststellen.");
  // Exactly 5.0 passes; only lower values make the card unusable.
  if (*capability < kMinimumComputeCapability) {
    return not_recommended(false, *gpu,
                           fmt::format("Die Karte hat Rechenfähigkeit {}. Zarvo Dedev braucht mindestens {} — CUDA 12 "
                                       "unterstützt ältere Karten nicht mehr.",
                                       float_plain_text(*capability), float_plain_text(kMinimumComputeCapability)));
  }
  // Memory can be freed or a smaller model chosen, so the card remains usable. A need equal to the
  // free memory passes.
  if (gpu->free_vram_mb < need_mb) {
    return not_recommended(true, *gpu,
                           fmt::format("Es sind {} MB Grafikspeicher frei, das Modell braucht etwa {} MB. Mit einer "
                                       "kleineren Genauigkeitsstufe passt es.",
                                       gpu->free_vram_mb, need_mb));
  }
  return {true, true, gpu->name, std::nullopt};
}

}  // namespace zarvo::speech::cuda
