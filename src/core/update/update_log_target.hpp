#pragma once

#include <string_view>

namespace zarvo::core::update {

// The update commands' log lines, wherever their steps are carried out.
inline constexpr std::string_view kUpdateCommandLogTarget = "zarvo_voice_lib::commands::update";

}  // namespace zarvo::core::update
