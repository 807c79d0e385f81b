#pragma once
// Which of the two executables runs: the CPU build or the CUDA build. Both
// link the same library objects; only this answer differs. The libraries
// carry the CPU build's answer, and the CUDA build compiles this file once
// more with ZARVO_CUDA into its own executable, whose definition the linker
// then takes instead of the library's.

namespace zarvo {

bool is_cuda_build();

}  // namespace zarvo
