// The hotkey parser: whatever it accepts, its own spelling must give back.

#include "core/config/hotkey.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarvo::core;
  const auto hotkey = parse_hotkey(zarvo::fuzz::as_text(data, size));
  if (!hotkey) return 0;
  const auto again = parse_hotkey(format_hotkey(*hotkey));
  if (!again || !(*again == *hotkey)) zarvo::fuzz::finding("a hotkey does not survive its own spelling");
  return 0;
}
