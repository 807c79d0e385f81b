#include "platform/linux/x11_synthetic_keys.hpp"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <thread>

#include "platform/linux/x11_key_map.hpp"

namespace zarvo::platform {
namespace {

// Programs reload the key map after a change; keys sent before they have
// done so come out as the old symbols.
constexpr std::chrono::milliseconds kRemapPause{20};

KeySym keysym_for_char(char32_t c) {
  switch (c) {
    case U'\n':
    case U'\r': return XK_Return;
    case U'\t': return XK_Tab;
    case U'\b': return XK_BackSpace;
    default: break;
  }
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;  // Latin-1 keysyms are the code points
  return 0x01000000 | c;
}

}  // namespace

X11SyntheticKeys::X11SyntheticKeys(X11Display display) : display_(std::move(display)) {
  Display* dpy = display_.get();
  int min_code = 0, max_code = 0, per_code = 0;
  XDisplayKeycodes(dpy, &min_code, &max_code);
  KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
  for (int code = min_code; code <= max_code; ++code) {
    const KeySym* syms = map + (code - min_code) * per_code;
    if (std::all_of(syms, syms + per_code, [](KeySym s) { return s == NoSymbol; }))
      spare_codes_.push_back(static_cast<KeyCode>(code));
  }
  XFree(map);
}

Result<X11SyntheticKeys> X11SyntheticKeys::open() {
  auto display = X11Display::open();
  if (!display) return fail(display.error());
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display->get(), &event, &error, &major, &minor))
    return fail(AppError::internal("Der X-Server kennt XTest nicht"));
  return Result<X11SyntheticKeys>(std::in_place, std::move(*display));
}

bool X11SyntheticKeys::key(std::uint16_t vk, bool down) {
  std::lock_guard lock(mutex_);
  const auto keysyms = keysyms_for_virtual_key(vk);
  if (keysyms.empty()) return false;
  const KeyCode code = XKeysymToKeycode(display_.get(), keysyms.front());
  if (code == 0) return false;
  const bool sent = XTestFakeKeyEvent(display_.get(), code, down ? True : False, CurrentTime) != 0;
  XFlush(display_.get());
  return sent;
}

KeyCode X11SyntheticKeys::direct_code(KeySym keysym) const {
  const KeyCode code = XKeysymToKeycode(display_.get(), keysym);
  if (code == 0) return 0;
  return XkbKeycodeToKeysym(display_.get(), code, 0, 0) == keysym ? code : 0;
}

void X11SyntheticKeys::bind(const std::vector<std::pair<KeyCode, KeySym>>& bindings) {
  for (const auto& [code, keysym] : bindings) {
    KeySym both[2] = {keysym, keysym};  // the same symbol with and without Shift
    XChangeKeyboardMapping(display_.get(), code, 2, both, 1);
  }
  XSync(display_.get(), False);
  std::this_thread::sleep_for(kRemapPause);
}

bool X11SyntheticKeys::tap(KeyCode code) {
  return XTestFakeKeyEvent(display_.get(), code, True, CurrentTime) != 0 &&
         XTestFakeKeyEvent(display_.get(), code, False, CurrentTime) != 0;
}

bool X11SyntheticKeys::type(std::u32string_view text) {
  std::lock_guard lock(mutex_);
  std::size_t next = 0;
  while (next < text.size()) {
    // As many characters as the spare key codes can carry in one mapping.
    std::vector<std::pair<KeyCode, KeySym>> bound;
    std::vector<KeyCode> codes;
    std::size_t end = next;
    for (; end < text.size(); ++end) {
      const KeySym keysym = keysym_for_char(text[end]);
      KeyCode code = direct_code(keysym);
      if (code == 0) {
        const auto found = std::ranges::find(bound, keysym, &std::pair<KeyCode, KeySym>::second);
        if (found != bound.end()) {
          code = found->first;
        } else if (bound.size() < spare_codes_.size()) {
          code = spare_codes_[bound.size()];
          bound.emplace_back(code, keysym);
        } else {
          break;
        }
      }
      codes.push_back(code);
    }
    if (codes.empty()) return false;
    if (!bound.empty()) bind(bound);
    const bool sent = std::ranges::all_of(codes, [&](KeyCode code) { return tap(code); });
    if (!bound.empty()) {
      XSync(display_.get(), False);
      std::this_thread::sleep_for(kRemapPause);
      for (auto& binding : bound) binding.second = NoSymbol;
      bind(bound);
    }
    XSync(display_.get(), False);
    if (!sent) return false;
    next = end;
  }
  return true;
}

}  // namespace zarvo::platform
