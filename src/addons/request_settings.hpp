#pragma once
// The "settings" object of every request to an add-on: each declared key
// with the user's stored value, or the declared default.

#include <span>

#include <nlohmann/json.hpp>

#include "addons/addon_manifest.hpp"

namespace zarvo::addons {

// `stored` is the add-on's entry of the `config` map, or null when it has
// none. Always an object; keys the manifest does not declare stay out.
nlohmann::json build_request_settings(std::span<const AddonSetting> declarations, const nlohmann::json* stored);

}  // namespace zarvo::addons
