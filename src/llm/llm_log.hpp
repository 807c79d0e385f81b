#pragma once
// The log targets of post-processing and its commands.

#include <string_view>

namespace zarvo {

inline constexpr std::string_view kLlmLogTarget = "zarvo_voice_lib::llm";
inline constexpr std::string_view kCodexLogTarget = "zarvo_voice_lib::llm::codex";
inline constexpr std::string_view kAntigravityLogTarget = "zarvo_voice_lib::llm::antigravity";
inline constexpr std::string_view kGeminiCommandsLogTarget = "zarvo_voice_lib::commands::gemini";

}  // namespace zarvo
