#pragma once
// Copying the text selected in another program: a synthetic Ctrl+C, a wait
// for the clipboard to change, and the user's clipboard put back afterwards.

#include "base/result.hpp"
#include "input/bearbeiten_kontext.hpp"
#include "input/insertion_desktop.hpp"

namespace zarvo::input {

inline constexpr std::uint64_t kMaxSelectionChars = 20'000;

// Blocking, up to about 600 ms.
Result<BearbeitenKontext> fetch_selection(InsertionDesktop& desktop, const TargetWindow& target);

}  // namespace zarvo::input
