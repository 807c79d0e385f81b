#pragma once
// Terminal programs, where the usual edit keys do something else: Ctrl+C
// interrupts the running program instead of copying, and Ctrl+V inserts
// nothing in the Linux terminal emulators. One list serves the insertion and
// the selection fetch.

#include <string_view>

namespace zarvo::input {

enum class PasteKey {
  ctrl_v,
  ctrl_shift_v,
  // The program has no paste key: the text has to be typed.
  none,
};

// `exe` is the program's file name as the target window gives it; the
// names compare without regard to ASCII case, over the whole length.
bool is_terminal(std::string_view exe);
// Ctrl+V for every program outside the terminal list.
PasteKey paste_key_of(std::string_view exe);

}  // namespace zarvo::input
