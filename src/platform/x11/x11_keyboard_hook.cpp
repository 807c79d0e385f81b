#include "platform/x11/x11_keyboard_hook.hpp"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <cstring>
#include <set>

#include "base/log.hpp"
#include "platform/x11/x11_display.hpp"
#include "platform/x11/x11_key_map.hpp"
#include "platform/x11/x11_own_grabs.hpp"

namespace zarvo::platform {
namespace {

constexpr int kPollMs = 200;

std::set<int> xtest_devices(Display* display) {
  std::set<int> ids;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
  for (int i = 0; i < count; ++i)
    if (devices[i].use == XISlaveKeyboard && std::strstr(devices[i].name, "XTEST") != nullptr)
      ids.insert(devices[i].deviceid);
  XIFreeDeviceInfo(devices);
  return ids;
}

// The modifier bit a key's keysym is mapped to (Alt and Super live on
// ModN bits that differ between keyboard maps).
unsigned int modifier_mask_of(Display* display, KeySym keysym) {
  const KeyCode code = XKeysymToKeycode(display, keysym);
  if (code == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned int mask = 0;
  for (int modifier = 0; modifier < 8 && mask == 0; ++modifier)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[modifier * map->max_keypermod + k] == code) mask = 1u << modifier;
  XFreeModifiermap(map);
  return mask;
}

// The Windows virtual key of a key code: the first group of the keyboard map
// whose symbol names one, as a Windows layout keeps the Latin letters' codes
// on a Cyrillic or Greek layout. A first layout `ru` gives the D key
// Cyrillic_ve in group 1 and d only in group 2.
std::uint16_t virtual_key_of_code(Display* display, KeyCode code) {
  for (int group = 0; group < XkbNumKbdGroups; ++group) {
    const KeySym keysym = XkbKeycodeToKeysym(display, code, group, 0);
    if (keysym == NoSymbol) continue;
    if (const auto vk = virtual_key_for_keysym(keysym); vk != kUnnamedVirtualKey) return vk;
  }
  return kUnnamedVirtualKey;
}

// A grab matches exact modifier states, so every Caps Lock and Num Lock
// variant is grabbed as well. The grab lives on a connection of its own: the
// server sends no raw events to the client that holds the active grab.
class ComboGrab {
 public:
  explicit ComboGrab(X11Display display) : display_(std::move(display)) {}

  void want(const std::optional<SwallowedCombo>& combo) {
    XEvent grabbed_key;
    while (XPending(display_.get()) > 0) XNextEvent(display_.get(), &grabbed_key);
    if (combo == grabbed_) return;
    for_each_variant(grabbed_,
                     [&](KeyCode code, unsigned int mods) { XUngrabKey(display_.get(), code, mods, display_.root()); });
    grabbed_ = combo;
    bool refused = false;
    std::vector<GrabbedKey> held;
    for_each_variant(grabbed_, [&](KeyCode code, unsigned int mods) {
      refused = display_.refused([&] {
        XGrabKey(display_.get(), code, mods, display_.root(), False, GrabModeAsync, GrabModeAsync);
      }) || refused;
      held.push_back({code, mods});
    });
    set_own_grabs(std::move(held));
    if (refused)
      log::warn(kKeyboardHookLogTarget, "Diktattaste lässt sich nicht abfangen, eine andere Anwendung hält sie",
                {{"vk", combo->vk}, {"modifiers", combo->modifiers}});
  }

 private:
  template <class F>
  void for_each_variant(const std::optional<SwallowedCombo>& combo, F&& apply) {
    if (!combo) return;
    const auto keysyms = keysyms_for_virtual_key(combo->vk);
    if (keysyms.empty()) return;
    Display* display = display_.get();
    const KeyCode code = XKeysymToKeycode(display, keysyms.front());
    if (code == 0) return;
    unsigned int mods = 0;
    if (combo->modifiers & 1) mods |= ControlMask;
    if (combo->modifiers & 2) mods |= modifier_mask_of(display, XK_Alt_L);
    if (combo->modifiers & 4) mods |= ShiftMask;
    if (combo->modifiers & 8) mods |= modifier_mask_of(display, XK_Super_L);
    const unsigned int num_lock = modifier_mask_of(display, XK_Num_Lock);
    for (const unsigned int extra : {0u, static_cast<unsigned int>(LockMask), num_lock, LockMask | num_lock})
      apply(code, mods | extra);
  }

  X11Display display_;
  std::optional<SwallowedCombo> grabbed_;
};

}  // namespace

X11KeyboardHook::X11KeyboardHook() = default;

X11KeyboardHook::~X11KeyboardHook() = default;

void X11KeyboardHook::stop() {
  stop_requested_ = true;
  if (wake_) wake_->wake();
}

Result<void> X11KeyboardHook::run(const Handler& on_key, const SwallowQuery& swallow,
                                  const std::function<void()>& on_installed) {
  auto opened = X11Display::open();
  TRY(opened);
  X11Display& display = *opened;
  Display* dpy = display.get();
  int opcode = 0, event = 0, error = 0;
  int major = 2, minor = 2;
  if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(dpy, &major, &minor) != Success)
    return fail(AppError::internal("Der X-Server kennt XInput2 nicht"));
  const std::set<int> synthetic_sources = xtest_devices(dpy);
  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> mask_bits{};
  XISetMask(mask_bits.data(), XI_RawKeyPress);
  XISetMask(mask_bits.data(), XI_RawKeyRelease);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(mask_bits.size()), mask_bits.data()};
  if (display.refused([&] { XISelectEvents(dpy, display.root(), &mask, 1); }))
    return fail(AppError::internal("Rohe Tastenereignisse nicht abonnierbar"));

  auto grab_display = X11Display::open();
  TRY(grab_display);
  ComboGrab grab(std::move(*grab_display));
  grab.want(swallow());
  on_installed();
  std::bitset<256> down;
  std::array<pollfd, 2> fds{{{ConnectionNumber(dpy), POLLIN, 0}, {wake_ ? wake_->read_end() : -1, POLLIN, 0}}};
  while (!stop_requested_) {
    while (XPending(dpy) > 0) {
      XEvent next;
      XNextEvent(dpy, &next);
      if (next.type == MappingNotify) XRefreshKeyboardMapping(&next.xmapping);
      if (next.type != GenericEvent || next.xcookie.extension != opcode || !XGetEventData(dpy, &next.xcookie)) continue;
      const auto* raw = static_cast<const XIRawEvent*>(next.xcookie.data);
      const bool is_down = next.xcookie.evtype == XI_RawKeyPress;
      const auto code = static_cast<unsigned>(raw->detail) & 0xFF;
      const bool known_down = down[code];
      down[code] = is_down;
      KeyEvent key{virtual_key_of_code(dpy, static_cast<KeyCode>(code)), is_down,
                   synthetic_sources.contains(raw->sourceid)};
      XFreeEventData(dpy, &next.xcookie);
      // Some senders repeat releases; a key that is not down cannot go up.
      if (!is_down && !known_down) continue;
      on_key(key);
    }
    grab.want(swallow());
    poll(fds.data(), fds.size(), kPollMs);
  }
  grab.want(std::nullopt);
  return {};
}

}  // namespace zarvo::platform
