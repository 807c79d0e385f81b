#pragma once
// Whether the graphics card can carry the chosen speech model, with the
// German reason whenever it is not recommended.

#include <cstdint>
#include <optional>
#include <string>

#include "hardware/gpu_info.hpp"

namespace zarvo::speech::cuda {

struct CudaAdvice {
  bool usable = false;
  bool recommended = false;
  std::optional<std::string> gpu;
  std::optional<std::string> reason;

  bool operator==(const CudaAdvice&) const = default;
};

// The oldest cards the CUDA 12.9 build's speech library is compiled for
// (Maxwell); CUDA 12 dropped the cards before them.
inline constexpr float kMinimumComputeCapability = 5.0F;
// The need when the chosen model is not in the catalogue: the largest model.
inline constexpr std::uint32_t kFallbackMemoryNeedMb = 1700;

CudaAdvice cuda_advice(const std::optional<hardware::GpuInfo>& gpu, std::uint64_t need_mb);

}  // namespace zarvo::speech::cuda
