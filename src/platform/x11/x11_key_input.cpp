#include "platform/x11/x11_key_input.hpp"

#include <vector>

#include "platform/key_steps.hpp"

namespace zarvo::platform {

Result<std::unique_ptr<X11KeyInputSender>> X11KeyInputSender::open() {
  auto keys = X11SyntheticKeys::open();
  TRY(keys);
  return std::make_unique<X11KeyInputSender>(std::move(*keys));
}

// Characters go in runs, so one key-map change serves many of them, and keys
// go in runs, so one look at the layout serves many of them.
std::size_t X11KeyInputSender::send(std::span<const KeyInput> inputs) {
  std::size_t done = 0;
  for (const KeyStep& step : key_steps(inputs, pending_high_)) {
    std::vector<X11SyntheticKeys::VirtualKeyEvent> presses;
    for (const KeyInput& key : step.keys) presses.push_back({key.virtual_key, !key.key_up});
    const bool sent = step.keys.empty() ? step.characters.empty() || keys_.type(step.characters) : keys_.keys(presses);
    if (!sent) return done;
    done = step.end;
  }
  return inputs.size();
}

}  // namespace zarvo::platform
