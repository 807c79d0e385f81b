#include "platform/x11/x11_held_keys.hpp"

#include <X11/extensions/XTest.h>

#include <algorithm>

namespace zarvo::platform {
namespace {

// The server repeats XTest keys by the core keyboard's per-key setting.
bool repeats(Display* display, KeyCode code) {
  XKeyboardState state{};
  XGetKeyboardControl(display, &state);
  return (state.auto_repeats[code / 8] & (1 << (code % 8))) != 0;
}

void set_repeat(Display* display, KeyCode code, bool on) {
  XKeyboardControl control{};
  control.key = code;
  control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
  XChangeKeyboardControl(display, KBKey | KBAutoRepeatMode, &control);
}

}  // namespace

void X11HeldKeys::track(std::uint16_t vk, bool down) {
  const auto found = std::ranges::find(held_, vk, &HeldKey::vk);
  if (down && found == held_.end()) held_.push_back({vk, 0});
  if (!down && found != held_.end()) held_.erase(found);
}

// Off before the key goes down: the server arms a key's repeat as it goes
// down. Requests on one connection are carried out in order.
void X11HeldKeys::going_down(Display* display, std::uint16_t vk, KeyCode code) {
  const auto held = std::ranges::find(held_, vk, &HeldKey::vk);
  if (held == held_.end()) return;
  held->code = code;
  if (std::ranges::find(paused_, code, &PausedRepeat::code) != paused_.end()) return;
  paused_.push_back({vk, code, repeats(display, code)});
  set_repeat(display, code, false);
}

void X11HeldKeys::resume_repeat(Display* display) {
  std::erase_if(paused_, [&](const PausedRepeat& paused) {
    if (std::ranges::find(held_, paused.vk, &HeldKey::vk) != held_.end()) return false;
    if (paused.was_on) set_repeat(display, paused.code, true);
    return true;
  });
}

void X11HeldKeys::release(Display* display) {
  for (auto key = held_.rbegin(); key != held_.rend(); ++key)
    if (key->code != 0) XTestFakeKeyEvent(display, key->code, False, CurrentTime);
  held_.clear();
  resume_repeat(display);
}

}  // namespace zarvo::platform
