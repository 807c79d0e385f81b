/*
 * Gives each compute back end its lower-case word; cpu and unlisted values share "cpu".
 */
#include "speech/compute_backend.hpp"

namespace zarvo::speech {

std::string_view backend_word(ComputeBackend backend) {
  switch (backend) {
    case ComputeBackend::cuda: return "cuda";
    case ComputeBackend::vulkan: return "vulkan";
    case ComputeBackend::cpu: break;
  }
  return "cpu";
}

}  // namespace zarvo::speech
