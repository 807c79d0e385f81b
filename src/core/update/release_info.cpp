#include "core/update/release_info.hpp"

#include <unicode/utf8.h>

#include <charconv>
#include <vector>

#include "base/text.hpp"

namespace zarvo::core::update {
namespace {

struct Version {
  std::vector<std::uint64_t> core;  // major, minor, patch
  std::vector<std::string> pre_release;
};

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Version> parse_version(std::string_view text) {
  text = text.substr(0, text.find('+'));  // build metadata does not rank
  Version version;
  const auto dash = text.find('-');
  for (const auto part : split(text.substr(0, dash), '.')) {
    const auto value = number(part);
    if (!value) return std::nullopt;
    version.core.push_back(*value);
  }
  if (version.core.size() != 3) return std::nullopt;
  if (dash != std::string_view::npos) {
    for (const auto part : split(text.substr(dash + 1), '.')) {
      if (part.empty()) return std::nullopt;
      version.pre_release.emplace_back(part);
    }
  }
  return version;
}

// Numeric identifiers rank below alphanumeric ones and compare as numbers.
int compare_identifier(const std::string& a, const std::string& b) {
  const auto na = number(a);
  const auto nb = number(b);
  if (na && nb) return *na < *nb ? -1 : *na > *nb ? 1 : 0;
  if (na) return -1;
  if (nb) return 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// A release ranks above its pre-releases.
int compare_pre_release(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : a.empty() ? 1 : -1;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (const int order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::optional<std::string> string_member(const nlohmann::json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

const nlohmann::json* object_member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found != object.end() && found->is_object() ? &*found : nullptr;
}

bool is_control(UChar32 c) { return c < 32 || (c >= 127 && c <= 159); }

}  // namespace

bool is_newer_version(std::string_view offered, std::string_view current) {
  const auto a = parse_version(offered);
  const auto b = parse_version(current);
  if (!a || !b) return false;
  if (a->core != b->core) return a->core > b->core;
  return compare_pre_release(a->pre_release, b->pre_release) > 0;
}

std::expected<std::optional<UpdateRecord>, ManifestError> read_manifest(std::string_view text,
                                                                        std::string_view current) {
  auto manifest = text.size() <= kMaxManifestBytes ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
  const auto version = manifest.is_object() ? string_member(manifest, "version") : std::nullopt;
  if (!version || !parse_version(*version)) {
    return std::unexpected(ManifestError{ManifestFailure::unusable, "Das Verzeichnis der Fassungen ist unbrauchbar."});
  }
  if (!is_newer_version(*version, current)) return std::nullopt;
  const auto* platforms = object_member(manifest, "platforms");
  const auto* entry = platforms ? object_member(*platforms, kUpdateTarget) : nullptr;
  const auto url = entry ? string_member(*entry, "url") : std::nullopt;
  const auto signature = entry ? string_member(*entry, "signature") : std::nullopt;
  if (!url || !signature) return std::unexpected(ManifestError{ManifestFailure::no_target, std::string(kUpdateTarget)});
  UpdateRecord record{std::string(current), *version, string_member(manifest, "pub_date"),
                      string_member(manifest, "notes"), {}, *url, *signature};
  record.manifest = std::move(manifest);
  return record;
}

std::optional<std::string> clean_release_notes(const std::optional<std::string>& notes) {
  if (!notes || !text::is_valid_utf8(*notes)) return std::nullopt;
  std::string kept;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(notes->data());
  const auto length = static_cast<std::int32_t>(notes->size());
  for (std::int32_t index = 0; index < length;) {
    const std::int32_t start = index;
    UChar32 c = 0;
    U8_NEXT(bytes, index, length, c);
    if (c == '\n' || !is_control(c)) kept.append(*notes, static_cast<std::size_t>(start), static_cast<std::size_t>(index - start));
  }
  std::string_view trimmed = text::trim(kept);
  if (trimmed.empty()) return std::nullopt;
  if (text::char_count(trimmed) <= kMaxNotesChars) return std::string(trimmed);
  std::int32_t end = 0;
  const auto* view = reinterpret_cast<const std::uint8_t*>(trimmed.data());
  U8_FWD_N(view, end, static_cast<std::int32_t>(trimmed.size()), static_cast<std::int32_t>(kMaxNotesChars));
  return std::string(text::trim(trimmed.substr(0, static_cast<std::size_t>(end)))) + "…";
}

// RFC 3339 read by hand: the manifest is outside input, and a regex engine
// that recurses once per fraction digit lets a long fraction crash the
// program.
std::optional<std::string> release_date(const std::optional<std::string>& pub_date) {
  if (!pub_date) return std::nullopt;
  std::string_view rest = *pub_date;
  // The leading digits, at most `most` of them, taken off `rest`.
  const auto take_digits = [&](std::size_t most) {
    std::size_t count = 0;
    while (count < most && count < rest.size() && rest[count] >= '0' && rest[count] <= '9') ++count;
    rest.remove_prefix(count);
    return count;
  };
  const auto digits = [&](std::size_t count) { return take_digits(count) == count; };
  const auto one_of = [&](std::string_view choices) {
    if (rest.empty() || choices.find(rest.front()) == std::string_view::npos) return false;
    rest.remove_prefix(1);
    return true;
  };
  const bool date = digits(4) && one_of("-") && digits(2) && one_of("-") && digits(2);
  const std::string calendar_date(pub_date->substr(0, 10));
  if (!date || !one_of("Tt ") || !digits(2) || !one_of(":") || !digits(2) || !one_of(":") || !digits(2)) {
    return std::nullopt;
  }
  if (one_of(".") && take_digits(rest.size()) == 0) return std::nullopt;
  const bool offset = one_of("Zz") || (one_of("+-") && digits(2) && one_of(":") && digits(2));
  if (!offset || !rest.empty()) return std::nullopt;
  return calendar_date;
}

std::optional<std::uint64_t> package_size(const nlohmann::json& manifest) {
  const auto* platforms = object_member(manifest, "platforms");
  const auto* entry = platforms ? object_member(*platforms, kUpdateTarget) : nullptr;
  if (!entry) return std::nullopt;
  const auto size = entry->find("size");
  if (size == entry->end() || !size->is_number_integer()) return std::nullopt;
  if (size->is_number_unsigned()) return size->get<std::uint64_t>();
  const auto value = size->get<std::int64_t>();
  return value < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(value));
}

std::string update_check_json(std::string_view current_version, const std::optional<UpdateRecord>& record) {
  nlohmann::ordered_json reply;
  const auto or_null = [](const auto& value) { return value ? nlohmann::ordered_json(*value) : nullptr; };
  reply["available"] = record.has_value();
  reply["currentVersion"] = record ? record->current_version : std::string(current_version);
  reply["version"] = record ? nlohmann::ordered_json(record->version) : nullptr;
  reply["notes"] = record ? or_null(clean_release_notes(record->notes)) : nullptr;
  reply["date"] = record ? or_null(release_date(record->pub_date)) : nullptr;
  reply["sizeBytes"] = record ? or_null(package_size(record->manifest)) : nullptr;
  return reply.dump();
}

}  // namespace zarvo::core::update
