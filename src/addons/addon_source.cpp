/*
 * Turns the text a user typed into an add-on source, finds the download address for it and ranks
 * version strings. `parse_quelle` decides between a GitHub repository and a ZIP address and leaves
 * the splitting of repository names to `parse_owner_repo`. `fetch_latest_release` answers a ZIP
 * source at once, while a repository goes to `look_up_release` on the blocking pool, whose
 * response body `read_latest_release` reduces to a version and a URL. `compare_versions` stands
 * apart from that path and works on plain text.
 */
#include "addons/addon_source.hpp"

#include <charconv>

#include <fmt/format.h>

#include "addons/addon_manifest.hpp"
#include "base/http/client.hpp"
#include "base/http/status_text.hpp"
#include "base/json_reader.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "base/text.hpp"

namespace zarvo::addons {
namespace {

constexpr std::size_t kNameByteLimit = 100;
constexpr std::array<std::string_view, 3> kGitHubPrefixes = {"https://github.com/", "http://github.com/",
                                                             "github.com/"};

bool ends_with_zip(std::string_view text) {
  // The size test must come first: for a shorter text `size() - 4` would wrap around and `substr`
  // would throw. ".ZIP" counts as well.
  return text.size() >= 4 && text::eq_ignore_ascii_case(text.substr(text.size() - 4), ".zip");
}

bool is_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// An empty name would pass, since `all_of` holds for no characters; `parse_owner_repo` keeps empty
// pieces from getting here.
bool is_repository_name(std::string_view name) {
  return name.size() <= kNameByteLimit && std::ranges::all_of(name, is_name_character);
}

const char* kNoZipAsset =
    "An der Veröffentlichung hängt kein ZIP-Archiv. Ein Add-on wird als ZIP angehängt, mit addon.json darin.";

// Strips each leading lower-case "v", so "v1.2.0" becomes "1.2.0". A missing or non-text tag gives
// no version, which does not fail the release.
std::optional<std::string> release_version_of(const nlohmann::json& release) {
  const auto tag = release.find("tag_name");
  if (tag == release.end() || !tag->is_string()) return std::nullopt;
  std::string_view version = tag->get_ref<const std::string&>();
  while (version.starts_with('v')) version.remove_prefix(1);
  return std::string(version);
}

// The first asset whose name ends in ".zip" decides, in the order of the answer. If that one has
// no text URL, the search ends without looking at later assets.
std::optional<std::string> zip_asset_url(const nlohmann::json& release) {
  const auto assets = release.find("assets");
  if (assets == release.end() || !assets->is_array()) return std::nullopt;
  for (const auto& asset : *assets) {
    if (!asset.is_object()) continue;
    const auto name = asset.find("name");
    if (name == asset.end() || !name->is_string() || !ends_with_zip(name->get_ref<const std::string&>())) continue;
    const auto url = asset.find("browser_download_url");
    if (url == asset.end() || !url->is_string()) return std::nullopt;
    return url->get<std::string>();
  }
  return std::nullopt;
}

Result<AddonRelease> look_up_release(const RepositorySource& source, const AddonNetwork& network) {
  http::Request request(http::Method::get, fmt::format("{}/repos/{}/{}/releases/latest", network.github_api_base,
                                                       source.owner, source.repo));
  // GitHub's REST API refuses requests that carry no User-Agent.
  request.with_header("User-Agent", std::string(kAddonUserAgent));
  request.with_header("Accept", "application/vnd.github+json");
  request.max_body_bytes = network.max_release_bytes;
  // The answer is small, so the floor of one byte a second only catches a connection gone silent;
  // `timeout` below bounds the request as a whole.
  request.low_speed = http::LowSpeedLimit{.bytes_per_second = 1, .duration = network.stall_timeout};
  request.timeout = network.release_time_limit;
  const http::Client client(network.client_options());
  auto response = client.send(request);
  if (!response) {
    if (response.error().error_class == http::ErrorClass::sink) {
      return fail(addon_error("Die Antwort von GitHub war nicht lesbar: " + response.error().text));
    }
    return fail(addon_error("GitHub ist nicht erreichbar: " + response.error().text));
  }
  // GitHub sends 404 both for an unknown repository and for one without a release, so the message
  // has to name both.
  if (response->status == 404) {
    return fail(addon_error(fmt::format("{}/{} hat keine Veröffentlichung — oder es gibt das Repository nicht.",
                                        source.owner, source.repo)));
  }
  if (!response->is_success()) {
    return fail(addon_error(fmt::format("GitHub antwortet mit {}.", http::status_text(response->status))));
  }
  return read_latest_release(response->body);
}

}  // namespace

// The order of the tests matters. Trailing slashes go first, so that ".git" is found at the end of
// "github.com/o/r.git/", which yields "o/r". Text of nothing but blanks and slashes counts as no
// source.
Result<AddonSource> parse_quelle(std::string_view text) {
  text = text::trim(text);
  while (text.ends_with('/')) text.remove_suffix(1);
  if (text.empty()) return fail(addon_error("Es ist keine Quelle angegeben."));
  for (const auto prefix : kGitHubPrefixes) {
    if (!text.starts_with(prefix)) continue;
    auto rest = text.substr(prefix.size());
    while (rest.ends_with(".git")) rest.remove_suffix(4);
    return parse_owner_repo(rest);
  }
  if (text.starts_with("http://")) {
    return fail(addon_error("Nur https. Über http bestimmte jeder auf dem Weg, welches Programm ankommt."));
  }
  if (text.starts_with("https://")) {
    if (ends_with_zip(text)) return ZipSource{std::string(text)};
    return fail(addon_error("Eine Adresse muss auf .zip zeigen. Ein Add-on ist ein ZIP-Archiv mit addon.json darin."));
  }
  return parse_owner_repo(text);
}

// Empty pieces are dropped and those after the second ignored, so "o//r" and "o/r/tree/main" both
// give owner "o" and repo "r".
Result<AddonSource> parse_owner_repo(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0; start <= text.size();) {
    const auto slash = std::min(text.find('/', start), text.size());
    if (slash > start) pieces.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  if (pieces.size() < 2) {
    return fail(
        addon_error("Das sieht nach keinem Repository aus. Erwartet wird „owner/repo“ oder die Adresse "
                    "eines ZIP-Archivs."));
  }
  if (!is_repository_name(pieces[0]) || !is_repository_name(pieces[1])) {
    return fail(addon_error("Der Name des Repositorys enthält Zeichen, die es dort nicht gibt."));
  }
  return RepositorySource{std::string(pieces[0]), std::string(pieces[1])};
}

std::string addon_source_text(const AddonSource& source) {
  if (const auto* zip = std::get_if<ZipSource>(&source)) return zip->url;
  const auto& repository = std::get<RepositorySource>(source);
  return repository.owner + "/" + repository.repo;
}

// Only the ZIP address is required; the version may be absent. JSON that is not an object is
// reported like a release without a ZIP.
Result<AddonRelease> read_latest_release(std::string_view body) {
  const auto read = json::read_json_text(body);
  if (!read) return fail(addon_error("Die Antwort von GitHub war unverständlich: " + read.error().text()));
  const nlohmann::json& release = *read;
  if (!release.is_object()) return fail(addon_error(kNoZipAsset));
  auto url = zip_asset_url(release);
  if (!url) return fail(addon_error(kNoZipAsset));
  return AddonRelease{release_version_of(release), std::move(*url)};
}

// Both parameters are taken by value because the coroutine may outlive the caller's objects.
asio::awaitable<Result<AddonRelease>> fetch_latest_release(AddonSource source, AddonNetwork network) {
  if (const auto* zip = std::get_if<ZipSource>(&source)) co_return AddonRelease{std::nullopt, zip->url};
  // The lambda holds its own copies, as it runs on the blocking pool. `std::get` cannot throw
  // here: the ZIP case has already returned.
  auto lookup = [repository = std::get<RepositorySource>(source), network] {
    return look_up_release(repository, network);
  };
  co_return co_await runtime::run_blocking(std::move(lookup));
}

// Splits at ".", "-" and "+"; a piece that is not wholly a number, or too large for 64 bits,
// becomes 0 but keeps its place. "1.2.0-beta.1" gives 1, 2, 0, 0, 1, and an empty text gives a
// single 0.
std::vector<std::uint64_t> version_parts(std::string_view version) {
  std::vector<std::uint64_t> parts;
  for (std::size_t start = 0;;) {
    const auto end = std::min(version.find_first_of(".-+", start), version.size());
    const auto piece = version.substr(start, end - start);
    std::uint64_t value = 0;
    const auto parsed = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    const bool whole = !piece.empty() && parsed.ec == std::errc() && parsed.ptr == piece.data() + piece.size();
    parts.push_back(whole ? value : 0);
    if (end == version.size()) return parts;
    start = end + 1;
  }
}

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
  const auto left = version_parts(a);
  const auto right = version_parts(b);
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    // The shorter list is filled up with zeros, so "1.2" ties with "1.2.0". Parts compare as
    // numbers, which puts "1.10" above "1.9".
    const std::uint64_t l = i < left.size() ? left[i] : 0;
    const std::uint64_t r = i < right.size() ? right[i] : 0;
    if (l != r) return l <=> r;
  }
  // Reached only when the numbers tie: "1.0.0-beta" gives 1, 0, 0, 0 and equals "1.0.0" up to
  // here, so the "-" makes it the lesser.
  const bool a_pre = a.find('-') != std::string_view::npos;
  const bool b_pre = b.find('-') != std::string_view::npos;
  if (a_pre && !b_pre) return std::strong_ordering::less;
  if (b_pre && !a_pre) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

}  // namespace zarvo::addons
