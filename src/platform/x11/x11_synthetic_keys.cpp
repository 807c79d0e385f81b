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

}  // namespace

X11SyntheticKeys::X11SyntheticKeys(X11Display display) : display_(std::move(display)) {
  Display* dpy = display_.get();
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (XkbQueryExtension(dpy, &opcode, &xkb_event_, &error, &major, &minor)) {
    constexpr unsigned kChanges = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(dpy, XkbUseCoreKbd, kChanges, kChanges);
  }
  spares_.find(dpy);
}

X11SyntheticKeys::~X11SyntheticKeys() {
  if (display_.get() == nullptr) return;
  // Keys the server still holds for us would stay down after we are gone.
  {
    std::lock_guard lock(mutex_);
    held_.release(display_.get());
    XSync(display_.get(), False);
  }
  // Only the codes that still carry our symbols: a layout loaded since may
  // have given the others real keys.
  (void)keyboard_changed();
  spares_.find(display_.get());
  if (const auto bound = spares_.unbind_all(); !bound.empty()) bind(bound);
}

Result<X11SyntheticKeys> X11SyntheticKeys::open() {
  auto display = X11Display::open();
  TRY(display);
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
    spares_.find(display_.get());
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

std::optional<KeyStroke> X11SyntheticKeys::stroke_for(const X11KeyLayout& layout, KeySym keysym, int group) const {
  // A press the program's own hook grabs would never reach the target.
  return layout.find(keysym, group, [this](const KeyStroke& stroke) {
    return spares_.contains(stroke.code) || is_own_grab({stroke.code, stroke.mods});
  });
}

bool X11SyntheticKeys::keys(std::span<const VirtualKeyEvent> presses) {
  std::lock_guard lock(mutex_);
  Display* display = display_.get();
  // Each press puts the locks back, so one look serves the whole sequence.
  const X11KeyLayout* keyboard = layout();
  const auto locks = read_locks(display);
  for (const VirtualKeyEvent& key : presses) held_.track(key.vk, key.down);
  const bool sent =
      std::ranges::all_of(presses, [&](const VirtualKeyEvent& key) { return send_key(keyboard, locks, key); });
  held_.resume_repeat(display);
  XFlush(display);
  return sent;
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
  if (key.down) held_.going_down(display, key.vk, code);
  if (!stroke || !key.down) return XTestFakeKeyEvent(display, code, key.down ? True : False, CurrentTime) != 0;
  set_locks(display, *locks, stroke->group, stroke->mods);
  const bool sent = XTestFakeKeyEvent(display, code, True, CurrentTime) != 0;
  put_back_locks(display, *locks);
  return sent;
}

void X11SyntheticKeys::bind(const std::vector<X11SpareKeyCodes::Spare*>& spares) {
  X11SpareKeyCodes::write(display_.get(), spares);
  // The server has told us of our own change by now; only a later change
  // is news.
  if (keyboard_changed()) spares_.find(display_.get());
  pause_this_thread(kRemapPause);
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

// Shift and the level keys are held down for the press rather than locked:
// a toolkit that keeps its own XKB state (Qt 5) reads the server's state
// when it first sees a key and misses a lock that came before.
bool X11SyntheticKeys::press(const KeyStroke& stroke, KeyboardLocks& now) {
  Display* display = display_.get();
  const ModifierKeys held = modifier_keys_.for_mods(stroke.mods);
  const unsigned locked = stroke.mods & ~held.mods;
  if (now.group != stroke.group || now.locked_mods != locked || now.latched_mods != 0 || now.latched_group != 0) {
    set_locks(display, now, stroke.group, locked);
    now = KeyboardLocks{locked, 0, now.locked_group, 0, now.base_group, stroke.group};
  }
  bool sent = std::ranges::all_of(
      held.codes, [&](KeyCode code) { return code == 0 || XTestFakeKeyEvent(display, code, True, CurrentTime) != 0; });
  sent = sent && tap(stroke.code);
  for (KeyCode code : held.codes)
    if (code != 0) sent = XTestFakeKeyEvent(display, code, False, CurrentTime) != 0 && sent;
  return sent;
}

X11SyntheticKeys::Round X11SyntheticKeys::plan_round(const X11KeyLayout& layout, std::u32string_view text,
                                                     std::size_t& next, int group) {
  Round round;
  const std::uint64_t round_start = spares_.round_start();
  for (; next < text.size(); ++next) {
    const KeySym keysym = keysym_for_char(text[next]);
    auto stroke = stroke_for(layout, keysym, group);
    // A spare code has one group, which every group wraps to.
    if (!stroke) stroke = KeyStroke{spares_.for_keysym(keysym, round_start, round.to_bind), group, 0};
    if (stroke->code == 0) break;
    round.strokes.push_back(*stroke);
    round.keysyms.push_back(keysym);
  }
  return round;
}

bool X11SyntheticKeys::type(std::u32string_view text) {
  std::lock_guard lock(mutex_);
  Display* display = display_.get();
  const X11KeyLayout* keyboard = layout();
  const auto saved = read_locks(display);
  if (keyboard == nullptr || !saved) return false;
  KeyboardLocks now = *saved;
  bool sent = true;
  std::size_t next = 0;
  while (sent && next < text.size()) {
    keyboard = layout();
    if (keyboard == nullptr) {
      sent = false;
      break;
    }
    // As many characters as one change of the key map can carry.
    const Round round = plan_round(*keyboard, text, next, saved->group);
    if (round.strokes.empty()) {
      sent = false;
      break;
    }
    if (!round.to_bind.empty()) bind(round.to_bind);
    // A character counts as typed only when its key carries it: a map
    // loaded meanwhile (setxkbmap, a keyboard plugged in) takes our
    // bindings away.
    sent = carry(round.strokes, round.keysyms) &&
           std::ranges::all_of(round.strokes, [&](const KeyStroke& stroke) { return press(stroke, now); });
    XSync(display, False);
    if (sent && keyboard_changed()) {
      layout_.reset();
      spares_.find(display);
      sent = carry(round.strokes, round.keysyms);
    }
  }
  put_back_locks(display, *saved);
  XSync(display, False);
  return sent;
}

}  // namespace zarvo::platform
