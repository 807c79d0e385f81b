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
#include "platform/x11/x11_key_layout.hpp"

namespace zarvo::platform {

class X11SyntheticKeys {
 public:
  explicit X11SyntheticKeys(X11Display display);
  static Result<X11SyntheticKeys> open();
  X11SyntheticKeys(X11SyntheticKeys&& other) noexcept
      : display_(std::move(other.display_)), xkb_event_(other.xkb_event_), spares_(std::move(other.spares_)),
        uses_(other.uses_), layout_(std::move(other.layout_)), modifier_keys_(other.modifier_keys_),
        held_(std::move(other.held_)), paused_(std::move(other.paused_)) {}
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
  struct Spare {
    KeyCode code;
    KeySym bound = NoSymbol;
    std::uint64_t last_use = 0;
  };
  // Null when the server has no XKB map to give.
  const X11KeyLayout* layout();
  // The server's core key map: the symbols of each code.
  struct CoreMap {
    static CoreMap read(Display* display);
    std::span<const KeySym> of(KeyCode code) const;
    int min_code = 0;
    int max_code = -1;
    int per_code = 0;
    std::vector<KeySym> syms;
  };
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
  void find_spares();
  // Whether each stroke's key carries its symbol in the server's map now.
  bool carry(std::span<const KeyStroke> strokes, std::span<const KeySym> keysyms) const;
  bool is_spare(KeyCode code) const;
  std::optional<KeyStroke> stroke_for(const X11KeyLayout& layout, KeySym keysym, int group) const;
  // The spare code carrying `keysym`, binding the longest unused one when no
  // code carries it yet; 0 when that one was already taken in this round.
  KeyCode spare_for(KeySym keysym, std::uint64_t round_start, std::vector<Spare*>& to_bind);
  void bind(const std::vector<Spare*>& spares);
  bool tap(KeyCode code);
  bool send_key(const X11KeyLayout* layout, const std::optional<KeyboardLocks>& locks, VirtualKeyEvent key);
  // Keeps `held_` as it will be after the batch; called before it goes out.
  void track_held(std::span<const VirtualKeyEvent> presses);
  // Before a held key goes down on `code`.
  void pause_repeat(std::uint16_t vk, KeyCode code);
  // For the codes of keys no longer held.
  void resume_repeat();
  void release_held();

  std::mutex mutex_;
  X11Display display_;
  int xkb_event_ = 0;
  std::vector<Spare> spares_;
  std::uint64_t uses_ = 0;
  std::optional<X11KeyLayout> layout_;
  ModifierKeys modifier_keys_;
  // Keys pressed and not let go, in press order, with the code each went
  // down on (0 until it went).
  struct HeldKey {
    std::uint16_t vk;
    KeyCode code;
  };
  std::vector<HeldKey> held_;
  // The codes whose autorepeat we switched off, and whether it was on.
  struct PausedRepeat {
    std::uint16_t vk;
    KeyCode code;
    bool was_on;
  };
  std::vector<PausedRepeat> paused_;
};

}  // namespace zarvo::platform
