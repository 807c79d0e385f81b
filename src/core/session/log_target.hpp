/*
 * Names the log target under which session code writes its lines.
 */
#pragma once

#include <string_view>

namespace zarvo::core::session {

inline constexpr std::string_view kSessionLogTarget = "zarvo_voice_lib::core::session";

}  // namespace zarvo::core::session
