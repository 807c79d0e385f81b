/*
 * Names two log targets, the second a sub-path of the first.
 */
#pragma once

#include <string_view>

namespace zarvo::speech {

inline constexpr std::string_view kLogTarget = "zarvo_voice_lib::speech";
inline constexpr std::string_view kWhisperLogTarget = "zarvo_voice_lib::speech::whisper";

}  // namespace zarvo::speech
