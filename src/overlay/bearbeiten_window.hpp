#pragma once
// The edit window as the session and the commands steer it.

#include "platform/desktop.hpp"

namespace zarvo::overlay {

inline constexpr std::string_view kBearbeitenLabel = "bearbeiten";

// Never fails towards its caller: a missing window is nothing to hide, and a
// refused hide is logged.
void hide_bearbeiten_window(platform::Desktop& desktop);

}  // namespace zarvo::overlay
