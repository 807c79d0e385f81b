/*
 * Defines the log target of the edit window's lines as one inline constant.
 */
#pragma once

#include <string_view>

namespace zarvo::overlay {

inline constexpr std::string_view kBearbeitenLogTarget = "zarvo_voice_lib::overlay::bearbeiten";

}  // namespace zarvo::overlay
