#pragma once
// The thread count of recognition, model load and voice-activity detection
// when the settings leave it open: half the logical processors this process
// may run on, 2 to 16.

#include <cstdint>
#include <optional>

namespace zarvo::speech {

std::uint32_t default_thread_count(std::uint32_t logical_processors);

// The setting when it is set, else the default for this machine.
std::uint32_t thread_count(std::optional<std::uint32_t> setting);

}  // namespace zarvo::speech
