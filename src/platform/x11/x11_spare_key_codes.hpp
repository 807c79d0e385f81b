#pragma once
// The key codes a character no key gives is typed on: those the server's
// map leaves empty, each bound to the character's keysym while it is
// needed. Programs read the changed key map when they get round to it,
// which may be after more keys went out; so a binding stays until the code
// is needed for another character (the one unused longest goes first) or
// the sender ends.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace zarvo::platform {

class X11SpareKeyCodes {
 public:
  struct Spare {
    KeyCode code;
    KeySym bound = NoSymbol;
    std::uint64_t last_use = 0;
  };

  // Reads anew which codes are spare: those the server's map leaves empty,
  // and those that carry nothing but a symbol we bound. A binding the server
  // no longer has (a layout was loaded since) is forgotten; a code a layout
  // gave a real key is no spare any more.
  void find(Display* display);
  bool contains(KeyCode code) const;
  // Where a round of characters that one change of the key map carries
  // starts.
  std::uint64_t round_start() const { return uses_; }
  // The spare code carrying `keysym`, binding the longest unused one when no
  // code carries it yet (added to `to_bind`); 0 when that one was already
  // taken in the round that began at `round_start`.
  KeyCode for_keysym(KeySym keysym, std::uint64_t round_start, std::vector<Spare*>& to_bind);
  // Takes every binding back; the spares returned are to be written.
  std::vector<Spare*> unbind_all();
  // Writes the bindings of `spares` into the server's map and waits until
  // the server has them.
  static void write(Display* display, const std::vector<Spare*>& spares);

 private:
  std::vector<Spare> spares_;
  std::uint64_t uses_ = 0;
};

}  // namespace zarvo::platform
