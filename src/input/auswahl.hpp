#pragma once
// Copying the text selected in another program: a synthetic Ctrl+C, a wait
// for the clipboard to change, and the user's clipboard put back afterwards.

#include "base/result.hpp"
#include "core/bearbeiten_kontext.hpp"
#include "input/waits.hpp"
#include "platform/insertion_parts.hpp"

namespace zarvo::input {

inline constexpr std::uint64_t kMaxSelectionChars = 20'000;

// Blocking, up to about 600 ms.
Result<core::BearbeitenKontext> fetch_selection(const platform::InsertionParts& parts, const Waits& waits,
                                                const core::TargetWindow& target);

}  // namespace zarvo::input
