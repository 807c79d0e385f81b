/*
 * Passes an explicit setting through unclamped, else derives a count from the processors.
 */
#include "speech/thread_count.hpp"

#include <algorithm>

#include "platform/processors.hpp"

namespace zarvo::speech {

std::uint32_t default_thread_count(std::uint32_t logical_processors) {
  if (logical_processors == 0) return 2;
  // 12 processors give 6, 3 give 2, 64 give 16.
  return std::clamp<std::uint32_t>(logical_processors / 2, 2, 16);
}

std::uint32_t thread_count(std::optional<std::uint32_t> setting) {
  if (setting) return *setting;
  return default_thread_count(platform::usable_processors());
}

}  // namespace zarvo::speech
