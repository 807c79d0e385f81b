#pragma once
// Reading the settings record from JSON. Missing keys and sections take
// their defaults, unknown keys are dropped, `whisper.backend` falls back to
// "auto" (with a warning) for anything that is not one of its words. The
// first error ends the reading: config_invalid, with the reader's message
// (and the position for a text) as its detail.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/result.hpp"
#include "core/config/settings.hpp"

namespace zarvo::core {

using SettingsReadResult = Result<Settings>;

// The settings file's text (well-formed UTF-8); only white space may follow
// the record.
SettingsReadResult deserialize_settings(std::string_view text);

// An already parsed value (the argument of the save command).
SettingsReadResult deserialize_settings_value(const nlohmann::json& value);

}  // namespace zarvo::core
