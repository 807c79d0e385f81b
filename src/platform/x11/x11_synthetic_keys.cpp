#include "platform/x11/x11_synthetic_keys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

#include "base/thread_role.hpp"
#include "platform/x11/x11_key_map.hpp"
#include "platform/x11/x11_own_grabs.hpp"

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

X11SyntheticKeys::X11SyntheticKeys(X11Display display) : display_(std::move(display)) {
  Display* dpy = display_.get();
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (XkbQueryExtension(dpy, &opcode, &xkb_event_, &error, &major, &minor)) {
    constexpr unsigned kChanges = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(dpy, XkbUseCoreKbd, kChanges, kChanges);
  }
  find_spares();
}

X11SyntheticKeys::~X11SyntheticKeys() {
  if (display_.get() == nullptr) return;
  // Keys the server still holds for us would stay down after we are gone.
  release_held();
  // Only the codes that still carry our symbols: a layout loaded since may
  // have given the others real keys.
  (void)keyboard_changed();
  find_spares();
  std::vector<Spare*> bound;
  for (auto& spare : spares_) {
    if (spare.bound == NoSymbol) continue;
    spare.bound = NoSymbol;
    bound.push_back(&spare);
  }
  if (!bound.empty()) bind(bound);
}

X11SyntheticKeys::CoreMap X11SyntheticKeys::CoreMap::read(Display* display) {
  CoreMap map;
  XDisplayKeycodes(display, &map.min_code, &map.max_code);
  KeySym* syms =
      XGetKeyboardMapping(display, static_cast<KeyCode>(map.min_code), map.max_code - map.min_code + 1, &map.per_code);
  if (syms == nullptr) {
    map.max_code = map.min_code - 1;
    return map;
  }
  map.syms.assign(syms, syms + static_cast<std::ptrdiff_t>(map.max_code - map.min_code + 1) * map.per_code);
  XFree(syms);
  return map;
}

std::span<const KeySym> X11SyntheticKeys::CoreMap::of(KeyCode code) const {
  if (code < min_code || code > max_code) return {};
  return std::span(syms).subspan(static_cast<std::size_t>((code - min_code) * per_code),
                                 static_cast<std::size_t>(per_code));
}

// The codes the server's map leaves empty, and those that carry nothing but
// a symbol we bound. A binding the server no longer has (a layout was loaded
// since) is forgotten; a code a layout gave a real key is no spare any more.
void X11SyntheticKeys::find_spares() {
  const CoreMap map = CoreMap::read(display_.get());
  std::vector<Spare> found;
  for (int number = map.min_code; number <= map.max_code; ++number) {
    const auto code = static_cast<KeyCode>(number);
    const auto syms = map.of(code);
    const auto known = std::ranges::find(spares_, code, &Spare::code);
    const KeySym ours = known != spares_.end() ? known->bound : NoSymbol;
    const bool empty = std::ranges::all_of(syms, [](KeySym s) { return s == NoSymbol; });
    const bool only_ours =
        ours != NoSymbol && std::ranges::all_of(syms, [&](KeySym s) { return s == NoSymbol || s == ours; }) && !empty;
    if (only_ours) {
      found.push_back(*known);
    } else if (empty) {
      found.push_back({code, NoSymbol, known != spares_.end() ? known->last_use : 0});
    }
  }
  spares_ = std::move(found);
}

Result<X11SyntheticKeys> X11SyntheticKeys::open() {
  auto display = X11Display::open();
  if (!display) return fail(display.error());
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display->get(), &event, &error, &major, &minor))
    return fail(AppError::internal("Der X-Server kennt XTest nicht"));
  int opcode = 0, xkb_major = XkbMajorVersion, xkb_minor = XkbMinorVersion;
  if (!XkbQueryExtension(display->get(), &opcode, &event, &error, &xkb_major, &xkb_minor))
    return fail(AppError::internal("Der X-Server kennt XKB nicht"));
  return Result<X11SyntheticKeys>(std::in_place, std::move(*display));
}

// The server tells every client of a new key map (setxkbmap, a changed
// keyboard, our own bindings) by an event, already in the socket by the time
// the next text is typed.
bool X11SyntheticKeys::keyboard_changed() {
  Display* display = display_.get();
  bool changed = false;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    changed = changed || event.type == MappingNotify || event.type == xkb_event_;
  }
  return changed;
}

const X11KeyLayout* X11SyntheticKeys::layout() {
  if (keyboard_changed()) {
    layout_.reset();
    find_spares();
  }
  if (!layout_) {
    if (auto read = X11KeyLayout::read(display_.get())) layout_.emplace(std::move(*read));
    modifier_keys_ = ModifierKeys::read(display_.get());
  }
  return layout_ ? &*layout_ : nullptr;
}

void X11SyntheticKeys::prepare() {
  std::lock_guard lock(mutex_);
  (void)layout();
}

bool X11SyntheticKeys::is_spare(KeyCode code) const {
  return std::ranges::find(spares_, code, &Spare::code) != spares_.end();
}

std::optional<KeyStroke> X11SyntheticKeys::stroke_for(const X11KeyLayout& layout, KeySym keysym, int group) const {
  // A press the program's own hook grabs would never reach the target.
  return layout.find(keysym, group, [this](const KeyStroke& stroke) {
    return is_spare(stroke.code) || is_own_grab({stroke.code, stroke.mods});
  });
}

bool X11SyntheticKeys::keys(std::span<const VirtualKeyEvent> presses) {
  std::lock_guard lock(mutex_);
  Display* display = display_.get();
  // Each press puts the locks back, so one look serves the whole sequence.
  const X11KeyLayout* keyboard = layout();
  const auto locks = read_locks(display);
  track_held(presses);
  const bool sent =
      std::ranges::all_of(presses, [&](const VirtualKeyEvent& key) { return send_key(keyboard, locks, key); });
  resume_repeat();
  XFlush(display);
  return sent;
}

void X11SyntheticKeys::track_held(std::span<const VirtualKeyEvent> presses) {
  for (const VirtualKeyEvent& key : presses) {
    const auto found = std::ranges::find(held_, key.vk, &HeldKey::vk);
    if (key.down && found == held_.end()) held_.push_back({key.vk, 0});
    if (!key.down && found != held_.end()) held_.erase(found);
  }
}

// Off before the key goes down: the server arms a key's repeat as it goes
// down. Requests on one connection are carried out in order.
void X11SyntheticKeys::pause_repeat(std::uint16_t vk, KeyCode code) {
  if (std::ranges::find(paused_, code, &PausedRepeat::code) != paused_.end()) return;
  Display* display = display_.get();
  paused_.push_back({vk, code, repeats(display, code)});
  set_repeat(display, code, false);
}

void X11SyntheticKeys::resume_repeat() {
  Display* display = display_.get();
  std::erase_if(paused_, [&](const PausedRepeat& paused) {
    if (std::ranges::find(held_, paused.vk, &HeldKey::vk) != held_.end()) return false;
    if (paused.was_on) set_repeat(display, paused.code, true);
    return true;
  });
}

void X11SyntheticKeys::release_held() {
  std::lock_guard lock(mutex_);
  Display* display = display_.get();
  for (auto key = held_.rbegin(); key != held_.rend(); ++key)
    if (key->code != 0) XTestFakeKeyEvent(display, key->code, False, CurrentTime);
  held_.clear();
  resume_repeat();
  XSync(display, False);
}

bool X11SyntheticKeys::send_key(const X11KeyLayout* layout, const std::optional<KeyboardLocks>& locks,
                                VirtualKeyEvent key) {
  Display* display = display_.get();
  const auto keysyms = keysyms_for_virtual_key(key.vk);
  if (keysyms.empty()) return false;
  const KeySym keysym = keysyms.front();
  // Modifiers go as they are; any other key is pressed in a group that has
  // it, with the locks off, so Ctrl+V stays Ctrl+V under a Cyrillic layout
  // or Caps Lock.
  std::optional<KeyStroke> stroke;
  if (!IsModifierKey(keysym) && layout != nullptr && locks) stroke = stroke_for(*layout, keysym, locks->group);
  const KeyCode code = stroke ? stroke->code : XKeysymToKeycode(display, keysym);
  if (code == 0) return false;
  if (const auto held = std::ranges::find(held_, key.vk, &HeldKey::vk); key.down && held != held_.end()) {
    held->code = code;
    pause_repeat(key.vk, code);
  }
  if (!stroke || !key.down) return XTestFakeKeyEvent(display, code, key.down ? True : False, CurrentTime) != 0;
  set_locks(display, *locks, stroke->group, stroke->mods);
  const bool sent = XTestFakeKeyEvent(display, code, True, CurrentTime) != 0;
  put_back_locks(display, *locks);
  return sent;
}

void X11SyntheticKeys::bind(const std::vector<Spare*>& spares) {
  for (const Spare* spare : spares) {
    KeySym both[2] = {spare->bound, spare->bound};  // the same symbol with and without Shift
    XChangeKeyboardMapping(display_.get(), spare->code, 2, both, 1);
  }
  XSync(display_.get(), False);
  // The server has told us of our own change by now; only a later change
  // is news.
  if (keyboard_changed()) find_spares();
  pause_this_thread(kRemapPause);
}

KeyCode X11SyntheticKeys::spare_for(KeySym keysym, std::uint64_t round_start, std::vector<Spare*>& to_bind) {
  if (spares_.empty()) return 0;
  auto found = std::ranges::find(spares_, keysym, &Spare::bound);
  if (found == spares_.end()) {
    found = std::ranges::min_element(spares_, {}, &Spare::last_use);
    if (found->last_use > round_start) return 0;
    found->bound = keysym;
    to_bind.push_back(&*found);
  }
  found->last_use = ++uses_;
  return found->code;
}

// The keys that set Shift and the level modifiers while held; lock keys
// (Caps Lock, Num Lock) would toggle instead and are left out.
X11SyntheticKeys::ModifierKeys X11SyntheticKeys::ModifierKeys::read(Display* display) {
  ModifierKeys keys;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return keys;
  for (int index = 0; index < 8; ++index) {
    for (int i = 0; i < map->max_keypermod && keys.codes[index] == 0; ++i) {
      const KeyCode code = map->modifiermap[index * map->max_keypermod + i];
      if (code == 0) continue;
      const KeySym keysym = XkbKeycodeToKeysym(display, code, 0, 0);
      if (keysym == XK_Shift_L || keysym == XK_Shift_R || keysym == XK_ISO_Level3_Shift ||
          keysym == XK_ISO_Level5_Shift || keysym == XK_Mode_switch) {
        keys.codes[index] = code;
        keys.mods |= 1u << index;
      }
    }
  }
  XFreeModifiermap(map);
  return keys;
}

X11SyntheticKeys::ModifierKeys X11SyntheticKeys::ModifierKeys::for_mods(unsigned wanted) const {
  ModifierKeys held;
  for (int index = 0; index < 8; ++index) {
    if ((wanted & mods & (1u << index)) == 0) continue;
    held.codes[index] = codes[index];
    held.mods |= 1u << index;
  }
  return held;
}

bool X11SyntheticKeys::carry(std::span<const KeyStroke> strokes, std::span<const KeySym> keysyms) const {
  const auto now = X11KeyLayout::read(display_.get());
  if (!now) return false;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    if (!now->carries(strokes[i].code, keysyms[i])) return false;
  }
  return true;
}

bool X11SyntheticKeys::tap(KeyCode code) {
  return XTestFakeKeyEvent(display_.get(), code, True, CurrentTime) != 0 &&
         XTestFakeKeyEvent(display_.get(), code, False, CurrentTime) != 0;
}

bool X11SyntheticKeys::type(std::u32string_view text) {
  std::lock_guard lock(mutex_);
  Display* display = display_.get();
  const X11KeyLayout* keyboard = layout();
  const auto saved = read_locks(display);
  if (keyboard == nullptr || !saved) return false;
  KeyboardLocks now = *saved;
  // Shift and the level keys are held down for the press rather than
  // locked: a toolkit that keeps its own XKB state (Qt 5) reads the server's
  // state when it first sees a key and misses a lock that came before.
  const auto press = [&](const KeyStroke& stroke) {
    const ModifierKeys held = modifier_keys_.for_mods(stroke.mods);
    const unsigned locked = stroke.mods & ~held.mods;
    if (now.group != stroke.group || now.locked_mods != locked || now.latched_mods != 0 || now.latched_group != 0) {
      set_locks(display, now, stroke.group, locked);
      now = KeyboardLocks{locked, 0, now.locked_group, 0, now.base_group, stroke.group};
    }
    bool sent = std::ranges::all_of(held.codes, [&](KeyCode code) {
      return code == 0 || XTestFakeKeyEvent(display, code, True, CurrentTime) != 0;
    });
    sent = sent && tap(stroke.code);
    for (KeyCode code : held.codes)
      if (code != 0) sent = XTestFakeKeyEvent(display, code, False, CurrentTime) != 0 && sent;
    return sent;
  };
  bool sent = true;
  std::size_t next = 0;
  while (sent && next < text.size()) {
    keyboard = layout();
    if (keyboard == nullptr) {
      sent = false;
      break;
    }
    // As many characters as one change of the key map can carry.
    const std::uint64_t round_start = uses_;
    std::vector<Spare*> to_bind;
    std::vector<KeyStroke> strokes;
    std::vector<KeySym> round_keysyms;
    for (; next < text.size(); ++next) {
      const KeySym keysym = keysym_for_char(text[next]);
      auto stroke = stroke_for(*keyboard, keysym, saved->group);
      // A spare code has one group, which every group wraps to.
      if (!stroke) stroke = KeyStroke{spare_for(keysym, round_start, to_bind), saved->group, 0};
      if (stroke->code == 0) break;
      strokes.push_back(*stroke);
      round_keysyms.push_back(keysym);
    }
    if (strokes.empty()) {
      sent = false;
      break;
    }
    if (!to_bind.empty()) bind(to_bind);
    // A character counts as typed only when its key carries it: a map
    // loaded meanwhile (setxkbmap, a keyboard plugged in) takes our
    // bindings away.
    sent = carry(strokes, round_keysyms) && std::ranges::all_of(strokes, press);
    XSync(display, False);
    if (sent && keyboard_changed()) {
      layout_.reset();
      find_spares();
      sent = carry(strokes, round_keysyms);
    }
  }
  put_back_locks(display, *saved);
  XSync(display, False);
  return sent;
}

}  // namespace zarvo::platform
