/*
 * Types text and presses keys through XTest, which can send only key codes, not characters.
 * Characters the layout yields without modifiers use their own key; others are bound to key codes
 * the layout leaves empty. type() works in rounds: it assigns codes, changes the key map once,
 * then taps them all. The destructor clears the bindings again.
 */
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
  // Other characters use the Unicode keysym range: U+20AC becomes 0x010020AC.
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
    // Only codes without any symbol become spares, so no real key is ever rebound.
    if (std::all_of(syms, syms + per_code, [](KeySym s) { return s == NoSymbol; }))
      spares_.push_back({static_cast<KeyCode>(code)});
  }
  XFree(map);
}

X11SyntheticKeys::~X11SyntheticKeys() {
  // A moved-from object has no connection and nothing to undo.
  if (display_.get() == nullptr) return;
  std::vector<Spare*> bound;
  for (auto& spare : spares_) {
    if (spare.bound == NoSymbol) continue;
    spare.bound = NoSymbol;
    bound.push_back(&spare);
  }
  if (!bound.empty()) bind(bound);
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
  // Only the unshifted symbol counts, as tap() presses no modifiers: on a US layout "a" is direct,
  // while "A" needs a spare.
  return XkbKeycodeToKeysym(display_.get(), code, 0, 0) == keysym ? code : 0;
}

void X11SyntheticKeys::bind(const std::vector<Spare*>& spares) {
  for (const Spare* spare : spares) {
    KeySym both[2] = {spare->bound, spare->bound};  // the same symbol with and without Shift
    XChangeKeyboardMapping(display_.get(), spare->code, 2, both, 1);
  }
  XSync(display_.get(), False);
  std::this_thread::sleep_for(kRemapPause);
}

// Reuses a spare that already carries the symbol, else rebinds the least recently used one.
// Returns 0 when all spares are taken in this round.
KeyCode X11SyntheticKeys::spare_for(KeySym keysym, std::uint64_t round_start, std::vector<Spare*>& to_bind) {
  if (spares_.empty()) return 0;
  auto found = std::ranges::find(spares_, keysym, &Spare::bound);
  if (found == spares_.end()) {
    found = std::ranges::min_element(spares_, {}, &Spare::last_use);
    // This spare belongs to a character not yet typed. With two spares and "ABC", A and B get uses
    // 1 and 2; C finds 1 > 0 and waits for the next round, which starts at 2 and may rebind A's
    // spare.
    if (found->last_use > round_start) return 0;
    found->bound = keysym;
    to_bind.push_back(&*found);
  }
  found->last_use = ++uses_;
  return found->code;
}

bool X11SyntheticKeys::tap(KeyCode code) {
  return XTestFakeKeyEvent(display_.get(), code, True, CurrentTime) != 0 &&
         XTestFakeKeyEvent(display_.get(), code, False, CurrentTime) != 0;
}

// False can come after part of the text has already gone out.
bool X11SyntheticKeys::type(std::u32string_view text) {
  std::lock_guard lock(mutex_);
  std::size_t next = 0;
  while (next < text.size()) {
    // As many characters as one change of the key map can carry.
    const std::uint64_t round_start = uses_;
    std::vector<Spare*> to_bind;
    std::vector<KeyCode> codes;
    for (; next < text.size(); ++next) {
      const KeySym keysym = keysym_for_char(text[next]);
      KeyCode code = direct_code(keysym);
      if (code == 0) code = spare_for(keysym, round_start, to_bind);
      if (code == 0) break;
      codes.push_back(code);
    }
    // Without any code the loop would never advance.
    if (codes.empty()) return false;
    if (!to_bind.empty()) bind(to_bind);
    const bool sent = std::ranges::all_of(codes, [&](KeyCode code) { return tap(code); });
    // The server must have handled these taps before the next round changes the key map.
    XSync(display_.get(), False);
    if (!sent) return false;
  }
  return true;
}

}  // namespace zarvo::platform
