#pragma once
// The compute paths the speech engine knows; the program produces only cpu
// and cuda.

#include <cstdint>
#include <string_view>

namespace zarvo::speech {

enum class ComputeBackend : std::uint8_t { cpu, cuda, vulkan };

std::string_view backend_word(ComputeBackend backend);

}  // namespace zarvo::speech
