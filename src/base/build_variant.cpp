#include "base/build_variant.hpp"

namespace zarvo {

// Nothing else may live in this file: the CUDA build replaces it whole.
bool is_cuda_build() {
#if defined(ZARVO_CUDA)
  return true;
#else
  return false;
#endif
}

}  // namespace zarvo
