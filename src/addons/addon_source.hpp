#pragma once
// Where an add-on comes from: a GitHub repository whose latest release
// carries the add-on as a ZIP asset, or the https address of a ZIP archive.
// The typed text's rules, the release lookup and version comparison.

#include <asio.hpp>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "addons/addon_network.hpp"
#include "base/result.hpp"

namespace zarvo::addons {

struct RepositorySource {
  std::string owner;
  std::string repo;
  bool operator==(const RepositorySource&) const = default;
};
struct ZipSource {
  std::string url;
  bool operator==(const ZipSource&) const = default;
};
using AddonSource = std::variant<RepositorySource, ZipSource>;

struct AddonRelease {
  std::optional<std::string> release_version;
  std::string download_url;
  bool operator==(const AddonRelease&) const = default;
};

Result<AddonSource> parse_quelle(std::string_view text);
Result<AddonSource> parse_owner_repo(std::string_view text);
// "owner/repo" or the ZIP address: what is shown and stored.
std::string addon_source_text(const AddonSource& source);

// The release's answer as GitHub sends it, for a repository source.
Result<AddonRelease> read_latest_release(std::string_view body);
asio::awaitable<Result<AddonRelease>> fetch_latest_release(AddonSource source, AddonNetwork network);

std::vector<std::uint64_t> version_parts(std::string_view version);
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

}  // namespace zarvo::addons
