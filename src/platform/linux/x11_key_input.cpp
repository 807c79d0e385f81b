#include "platform/linux/x11_key_input.hpp"

#include <string>
#include <vector>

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
  // Characters are typed in runs, so one key-map change serves many of them,
  // and keys go in runs, so one look at the layout serves many of them. Only
  // one of the two runs holds anything at a time.
  std::u32string run;
  std::vector<X11SyntheticKeys::VirtualKeyEvent> presses;
  std::size_t sent = 0;  // the inputs before it went out
  const auto flush = [&](std::size_t up_to) {
    const bool ok = (run.empty() || keys_.type(run)) && (presses.empty() || keys_.keys(presses));
    run.clear();
    presses.clear();
    if (ok) sent = up_to;
    return ok;
  };
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const KeyInput& input = inputs[i];
    if (!input.unicode) {
      if (!run.empty() && !flush(i)) return sent;
      presses.push_back({input.virtual_key, !input.key_up});
      continue;
    }
    if (!presses.empty() && !flush(i)) return sent;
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
  return flush(inputs.size()) ? inputs.size() : sent;
}

}  // namespace zarvo::platform
