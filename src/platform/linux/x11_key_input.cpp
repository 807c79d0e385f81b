#include "platform/linux/x11_key_input.hpp"

#include <string>

namespace zarvo::platform {
namespace {

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

Result<std::unique_ptr<X11KeyInputSender>> X11KeyInputSender::open() {
  auto keys = X11SyntheticKeys::open();
  if (!keys) return fail(keys.error());
  return std::make_unique<X11KeyInputSender>(std::move(*keys));
}

std::size_t X11KeyInputSender::send(std::span<const KeyInput> inputs) {
  // Characters are typed in runs, so one key-map change serves many of them.
  std::u32string run;
  std::size_t run_start = 0;
  const auto flush = [&] {
    const bool typed = run.empty() || keys_.type(run);
    run.clear();
    return typed;
  };
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const KeyInput& input = inputs[i];
    if (!input.unicode) {
      if (!flush()) return run_start;
      if (!keys_.key(input.virtual_key, !input.key_up)) return i;
      run_start = i + 1;
      continue;
    }
    if (input.key_up) continue;  // typing a character presses and releases it
    const auto unit = static_cast<char16_t>(input.virtual_key);
    if (is_high_surrogate(unit)) {
      pending_high_ = unit;
      continue;
    }
    if (is_low_surrogate(unit) && pending_high_) {
      run.push_back(0x10000 + ((static_cast<char32_t>(*pending_high_) - 0xD800) << 10) + (unit - 0xDC00));
    } else {
      run.push_back(is_low_surrogate(unit) ? U'\uFFFD' : unit);
    }
    pending_high_.reset();
  }
  return flush() ? inputs.size() : run_start;
}

}  // namespace zarvo::platform
