/*
 * Fills in every declared default first, then overwrites those keys that the stored object also
 * has; a stored null replaces the default too.
 */
#include "addons/request_settings.hpp"

namespace zarvo::addons {

nlohmann::json build_request_settings(std::span<const AddonSetting> declarations, const nlohmann::json* stored) {
  auto settings = nlohmann::json::object();
  for (const auto& declared : declarations) settings[declared.key] = declared.default_value;
  if (stored == nullptr || !stored->is_object()) return settings;
  for (const auto& declared : declarations) {
    const auto value = stored->find(declared.key);
    if (value != stored->end()) settings[declared.key] = *value;
  }
  return settings;
}

}  // namespace zarvo::addons
