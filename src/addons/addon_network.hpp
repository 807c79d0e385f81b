#pragma once
// Where the add-on sources are looked up and how downloads are bounded. The
// program keeps the public GitHub REST API; tests point it at loopback
// servers.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/http/client_options.hpp"

namespace zarvo::addons {

inline constexpr std::string_view kGitHubApiBase = "https://api.github.com";
inline constexpr std::string_view kAddonUserAgent = "ZarvoVoice/0.1.6";

struct AddonNetwork {
  // Scheme and host of the REST API, no trailing "/".
  std::string github_api_base = std::string(kGitHubApiBase);
  // Certificate authorities to trust instead of the system's (tests); empty:
  // the system's. (A plain path: g++ 12 misjudges an optional one in the
  // program's set-up as used before it is set.)
  std::filesystem::path ca_file;
  // A package larger than this is refused, on its announced length or as it
  // arrives; a release answer larger than `max_release_bytes` likewise.
  std::uint64_t max_package_bytes = 64ull << 20;
  std::uint64_t max_release_bytes = 1ull << 20;
  // A download that moves less than `lowest_package_rate` bytes a second
  // for this long is given up: a server that trickles a byte now and then
  // would otherwise hold an installation, and its lock, for hours, while a
  // slow but real line still brings a large package home.
  std::chrono::seconds stall_timeout{30};
  std::uint32_t lowest_package_rate = 8 * 1024;
  // The whole release answer, a few kilobytes.
  std::chrono::milliseconds release_time_limit{60000};
  std::chrono::milliseconds connect_timeout{15000};

  http::ClientOptions client_options() const;
};

}  // namespace zarvo::addons
