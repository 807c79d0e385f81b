/*
 * Holds the log target name used for lines about speech models.
 */
#pragma once

#include <string_view>

namespace zarvo::speech::models {

inline constexpr std::string_view kModelsLogTarget = "zarvo_voice_lib::speech::models";

}  // namespace zarvo::speech::models
