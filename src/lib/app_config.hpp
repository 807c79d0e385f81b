#pragma once
// The application's built-in configuration: identity, the three windows, the
// pages' content-security policy, the updater's settings, the default window
// icon and the package information. Nothing of it is read at run time.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rgba_image.hpp"
#include "platform/window_config.hpp"

namespace zarvo::lib {

struct AppIdentity {
  std::string product_name;
  std::string program_name;
  std::string version;
  std::string identifier;
};

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  bool operator==(const SemanticVersion&) const = default;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  // Base64 of a minisign public-key file; every package must be signed with
  // its key.
  std::string pubkey;
  std::string windows_install_mode;
};

struct AppConfig {
  AppIdentity identity;
  std::vector<platform::WindowConfig> windows;  // in creation order
  std::string content_security_policy;
  UpdaterConfig updater;
  platform::RgbaImage default_window_icon;
  PackageInfo package;
};

inline constexpr const char* kDefaultUpdateEndpoint = "https://updates.zarvo-voice.de/updates/latest.json";
inline constexpr const char* kDefaultUpdatePubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQTEwQzJCOTVDNDMxNkEzNApSV1EwYWpIRWxTc01vU2VXMGJwWmVB"
    "Ujc2TVdzMFJ6RU1HWHVyUktoOHlORktFaTNDRFFlaDJ0SAo=";

AppConfig app_config();

// The window of `config` with this label, or nullptr.
const platform::WindowConfig* find_window(const AppConfig& config, std::string_view label);

}  // namespace zarvo::lib
