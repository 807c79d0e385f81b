#pragma once
// Synthetic keys through XTest. A character is typed on the key that gives
// it in the current layout, with the group and modifiers it needs set for
// the press and the user's locks put back afterwards; a character no key
// gives is typed by binding its keysym to a spare key code. Programs read
// the changed key map when they get round to it, which may be after more
// keys went out; so a binding stays until the code is needed for another
// character (the one unused longest goes first) or the sender ends. The
// layout is read once and again only after the server announced a change
// of the keyboard map, so typing starts without fetching it; such a change
// (a layout loaded again) also decides anew which codes are spare, since it
// takes our bindings away and may give formerly empty codes real keys.
// A key left held after a batch (a push-to-mute combination) does not
// repeat: the server's autorepeat is off for its code while the program
// holds it (for the user's keyboard too, which shares the setting), and held
// keys are let go when the sender ends.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/x11/x11_display.hpp"
#include "platform/x11/x11_held_keys.hpp"
#include "platform/x11/x11_key_layout.hpp"
#include "platform/x11/x11_spare_key_codes.hpp"

namespace zarvo::platform {

class X11SyntheticKeys {
 public:
  explicit X11SyntheticKeys(X11Display display);
  static Result<X11SyntheticKeys> open();
  X11SyntheticKeys(X11SyntheticKeys&& other) noexcept
      : display_(std::move(other.display_)), xkb_event_(other.xkb_event_), spares_(std::move(other.spares_)),
        layout_(std::move(other.layout_)), modifier_keys_(other.modifier_keys_), held_(std::move(other.held_)) {}
  X11SyntheticKeys& operator=(X11SyntheticKeys&&) = delete;
  ~X11SyntheticKeys();

  struct VirtualKeyEvent {
    std::uint16_t vk;  // a Windows virtual key
    bool down;
  };
  // Each in order, on one look at the locks (a round trip to the server);
  // false when the keyboard has no key for one of them, after those before
  // it went out.
  bool keys(std::span<const VirtualKeyEvent> presses);
  // Presses and releases each character; false when one could not be sent.
  bool type(std::u32string_view text);
  // Takes in a change of the key map that came meanwhile (every switch
  // between keyboards, the hardware one and ours, announces one), so the
  // next keys do not wait for the new map.
  void prepare();

 private:
  // Null when the server has no XKB map to give.
  const X11KeyLayout* layout();
  // Per modifier bit, the key that sets it while held (0: none).
  struct ModifierKeys {
    static ModifierKeys read(Display* display);
    // The keys for those of `wanted` that have one.
    ModifierKeys for_mods(unsigned wanted) const;
    std::array<KeyCode, 8> codes{};
    unsigned mods = 0;
  };
  // Takes the events that came in; true when one told of a new key map.
  bool keyboard_changed();
  // Whether each stroke's key carries its symbol in the server's map now.
  bool carry(std::span<const KeyStroke> strokes, std::span<const KeySym> keysyms) const;
  std::optional<KeyStroke> stroke_for(const X11KeyLayout& layout, KeySym keysym, int group) const;
  void bind(const std::vector<X11SpareKeyCodes::Spare*>& spares);
  bool tap(KeyCode code);
  bool send_key(const X11KeyLayout* layout, const std::optional<KeyboardLocks>& locks, VirtualKeyEvent key);
  // One round of typing: the characters from `next` on that one change of
  // the key map carries, with their keysyms and the spare codes to bind for
  // them; `next` moves past them.
  struct Round {
    std::vector<KeyStroke> strokes;
    std::vector<KeySym> keysyms;
    std::vector<X11SpareKeyCodes::Spare*> to_bind;
  };
  Round plan_round(const X11KeyLayout& layout, std::u32string_view text, std::size_t& next, int group);
  // Presses one stroke with Shift and the level keys held, the locks it
  // needs set from `now` (which follows them).
  bool press(const KeyStroke& stroke, KeyboardLocks& now);

  std::mutex mutex_;
  X11Display display_;
  int xkb_event_ = 0;
  X11SpareKeyCodes spares_;
  std::optional<X11KeyLayout> layout_;
  ModifierKeys modifier_keys_;
  X11HeldKeys held_;
};

}  // namespace zarvo::platform
