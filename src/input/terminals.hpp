#pragma once
// Terminal programs, where the usual edit keys do something else: Ctrl+C
// interrupts the running program instead of copying, and Ctrl+V inserts
// nothing in the Linux terminal emulators. One list serves the insertion and
// the selection fetch.

#include <string_view>

#include "core/target_window.hpp"

namespace zarvo::input {

enum class PasteKey {
  ctrl_v,
  ctrl_shift_v,
  // The program has no paste key: the text has to be typed.
  none,
};

// A listed program file or window class (compared without regard to ASCII
// case, over the whole length), or a program that holds a terminal open.
bool is_terminal(const core::TargetWindow& target);
// Ctrl+V for every program that is no terminal.
PasteKey paste_key_of(const core::TargetWindow& target);

}  // namespace zarvo::input
