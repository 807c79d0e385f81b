#pragma once
// The keys a sender leaves held after a batch (a push-to-mute combination).
// Such a key does not repeat: the server's autorepeat is off for its code
// while the program holds it (for the user's keyboard too, which shares the
// setting), and the keys still held are let go when the sender ends.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace zarvo::platform {

class X11HeldKeys {
 public:
  // Keeps the held keys as they will be after this event; called for each
  // of a batch before it goes out.
  void track(std::uint16_t vk, bool down);
  // Before `vk` goes down on `code`: a key that stays held gets that code
  // and loses its repeat.
  void going_down(Display* display, std::uint16_t vk, KeyCode code);
  // For the codes of keys no longer held.
  void resume_repeat(Display* display);
  // Lets go of every key still held.
  void release(Display* display);

 private:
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
