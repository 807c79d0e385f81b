#pragma once
// The combinations the hook matches and its latches, rewritten in place while
// the hook runs; every field is loaded and stored on its own.

#include <atomic>
#include <cstdint>

namespace zarvo::hotkey {

struct HookConfig {
  std::atomic<std::uint64_t> combo{0};   // packed dictation combination
  std::atomic<std::uint64_t> toggle{0};  // 0: none
  std::atomic<std::uint64_t> prompt{0};  // 0: none
  std::atomic<bool> suppress{false};
  std::atomic<bool> mask_start_menu{false};
  std::atomic<bool> combo_down{false};
  std::atomic<bool> toggle_down{false};
  std::atomic<bool> prompt_down{false};
};

}  // namespace zarvo::hotkey
