#pragma once
// Writing the settings record: every key of every section, in declaration
// order; absent optional values as null; maps in ascending key order.

#include <string>

#include "core/config/settings.hpp"

namespace zarvo::core {

// Compact JSON: the reply body of the settings commands.
std::string serialize_settings_value(const Settings& settings);
// Pretty JSON with two-space indentation and no final line break: the file.
std::string serialize_settings_pretty(const Settings& settings);

}  // namespace zarvo::core
