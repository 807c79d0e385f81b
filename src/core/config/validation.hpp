#pragma once
// Whether a settings record may become the program's settings: a fixed list
// of checks in a fixed order; the first failure is the answer.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "core/config/settings.hpp"

namespace zarvo::core {

// Success, or config_invalid naming the first failed check. Pure: no lock,
// no log line.
Result<void> validate_settings(const Settings& settings);

bool contains_line_break(std::string_view text);
std::string_view trim_trailing_slashes(std::string_view text);

}  // namespace zarvo::core
