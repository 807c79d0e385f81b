/*
 * Decides whether a model load uses the graphics card and which German note goes with that. The
 * wish and the build are weighed first, then the card, its CUDA device and its free memory. The
 * first obstacle found ends the decision with the processor and its own note.
 */
#include "speech/compute_path.hpp"

namespace zarvo::speech {
namespace {

constexpr const char* kCudaLabel = "NVIDIA (CUDA)";
constexpr const char* kVulkanLabel = "Grafikkarte (Vulkan)";
constexpr const char* kCpuLabel = "Prozessor";

std::string wish_note(const char* own, const char* wished) {
  return std::string("Diese Programmfassung ist für „") + own + "“ übersetzt. „" + wished +
         "“ liesse sich nur mit einer anderen Fassung nutzen.";
}

std::optional<std::string> wish_note_for(ComputeBackend compiled, core::WhisperBackend wish) {
  const bool gpu_build = compiled == ComputeBackend::cuda;
  switch (wish) {
    case core::WhisperBackend::tensor_rt:
      return "TensorRT ist in Zarvo Dedev nicht umgesetzt. Es wird der eingebaute Rechenpfad verwendet.";
    // Vulkan is not built in, so the note names the path this build has instead.
    case core::WhisperBackend::vulkan: return wish_note(gpu_build ? kCudaLabel : kCpuLabel, kVulkanLabel);
    case core::WhisperBackend::cuda:
      // Only the processor build owes an explanation here; the CUDA build fulfils this wish.
      if (!gpu_build) return wish_note(kCpuLabel, kCudaLabel);
      return std::nullopt;
    case core::WhisperBackend::auto_:
    case core::WhisperBackend::cpu: break;
  }
  return std::nullopt;
}

}  // namespace

ComputePath choose_compute_path(ComputeBackend compiled, core::WhisperBackend wish, const std::optional<GpuInfo>& gpu,
                                std::uint32_t approx_memory_mb) {
  const bool requested = compiled == ComputeBackend::cuda && wish != core::WhisperBackend::cpu;
  // A wish for Vulkan or TensorRT in the CUDA build still requests the card and carries its note
  // along. The fallbacks below replace that note with the reason for using the processor.
  ComputePath path{requested, wish_note_for(compiled, wish)};
  if (!requested) return path;
  if (!gpu) {
    return {false,
            "Es wurde keine NVIDIA-Grafikkarte gefunden. Die Erkennung läuft auf dem Prozessor und ist "
            "dadurch deutlich langsamer."};
  }
  if (!gpu->cuda_device) {
    return {false,
            "Die NVIDIA-Grafikkarte lässt sich nicht über CUDA ansprechen (die CUDA-Laufzeit fehlt oder startet "
            "nicht). Die Erkennung läuft auf dem Prozessor und ist dadurch deutlich langsamer."};
  }
  // A quarter is added as reserve, in whole megabytes: 1700 gives 1700 + 425 = 2125. Exactly 2125
  // MB free is enough, 2124 is not.
  const std::uint64_t need = approx_memory_mb + approx_memory_mb / 4;
  if (gpu->free_vram_mb < need) {
    return {false, "Auf der Grafikkarte sind nur " + std::to_string(gpu->free_vram_mb) +
                       " MB frei, gebraucht werden rund " + std::to_string(need) +
                       " MB. Die Erkennung läuft auf dem Prozessor. Schliesse speicherhungrige Anwendungen oder wähle "
                       "ein kleineres Modell."};
  }
  return path;
}

}  // namespace zarvo::speech
