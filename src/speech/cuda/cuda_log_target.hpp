/*
 * Holds the log target name for the CUDA runtime code.
 */
#pragma once

#include <string_view>

namespace zarvo::speech::cuda {

inline constexpr std::string_view kCudaLogTarget = "zarvo_voice_lib::speech::cuda";

}  // namespace zarvo::speech::cuda
