#pragma once
// JSON text pieces for the small records the speech side sends.

#include <optional>
#include <string>
#include <string_view>

namespace zarvo::speech {

std::string json_string(std::string_view text);
std::string json_optional_string(const std::optional<std::string>& text);
inline std::string json_bool(bool value) { return value ? "true" : "false"; }

}  // namespace zarvo::speech
