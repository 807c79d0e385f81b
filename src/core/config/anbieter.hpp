#pragma once
// The post-processing provider.

#include <array>
#include <cstdint>
#include <string_view>

namespace zarvo::core {

enum class Anbieter : std::uint8_t { gemini, antigravity, codex, openrouter, openai_compatible };

// The words in ordinal order; reading accepts exactly these.
inline constexpr std::array<std::string_view, 5> kAnbieterWords{"gemini", "antigravity", "codex", "openrouter",
                                                                "openai_compatible"};

// The provider as its word (the settings writer puts it in double quotes).
std::string_view anbieter_schreiben(Anbieter anbieter);

}  // namespace zarvo::core
