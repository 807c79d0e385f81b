/*
 * Decides from the manifest text whether a newer version is on offer and turns the answer into the
 * JSON reply. read_manifest checks the size, the version and the entry for this platform, in that
 * order, and yields a record, an empty optional for "nothing newer", or an error. The record keeps
 * notes and date as the manifest gave them; update_check_json passes them through
 * clean_release_notes and release_date on the way out. Versions are ordered by the rules of
 * semantic versioning.
 */
#include "core/update/release_info.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <vector>

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/text.hpp"

namespace zarvo::core::update {
namespace {

// parse_version leaves exactly three numbers in core; an empty pre_release means a full release.
struct Version {
  std::vector<std::uint64_t> core;  // major, minor, patch
  std::vector<std::string> pre_release;
};

// Gives at least one part and keeps empty ones: "1..2" becomes "1", "" and "2". The callers rely
// on this to refuse stray dots.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// Accepts digits only and the whole text: "0" and "10" pass, while "", "01", "-1", "1a" and values
// beyond 64 bits give none.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Version> parse_version(std::string_view text) {
  // Cut off before the dash is looked for, so that "1.2.3+a-b" is a release and not a pre-release.
  text = text.substr(0, text.find('+'));  // build metadata does not rank
  Version version;
  // Only the first dash separates; later ones belong to the identifier, as in "1.0.0-x-y" with the
  // single identifier "x-y".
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
  // As numbers, "2" ranks below "10"; compared as text it would rank above.
  if (na && nb) return *na < *nb ? -1 : *na > *nb ? 1 : 0;
  if (na) return -1;
  if (nb) return 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// A release ranks above its pre-releases.
int compare_pre_release(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Having no identifiers is the higher rank here, the reverse of the length rule at the end:
  // 1.0.0 beats 1.0.0-rc.1.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : a.empty() ? 1 : -1;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (const int order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  // With all shared identifiers equal, the longer list ranks higher: "rc" is below "rc.1".
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// A member of another type counts as absent, so a number under "notes" does not make the manifest
// fail.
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

// The size is optional information: a missing, negative, fractional or textual one is reported as
// unknown. Signed and unsigned values are read apart because the JSON library stores them as
// different types.
std::optional<std::uint64_t> package_size(const nlohmann::json& entry) {
  const auto size = entry.find("size");
  if (size == entry.end() || !size->is_number_integer()) return std::nullopt;
  if (size->is_number_unsigned()) return size->get<std::uint64_t>();
  const auto value = size->get<std::int64_t>();
  return value < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(value));
}

// The C0 controls, DEL and the C1 range 128 to 159.
bool is_control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

}  // namespace

bool is_newer_version(std::string_view offered, std::string_view current) {
  const auto a = parse_version(offered);
  const auto b = parse_version(current);
  // An unreadable version on either side counts as not newer, so no update is offered on a guess.
  if (!a || !b) return false;
  // Vectors compare element by element, so 1.10.0 is above 1.9.3. Pre-releases matter only when
  // all three numbers are equal.
  if (a->core != b->core) return a->core > b->core;
  return compare_pre_release(a->pre_release, b->pre_release) > 0;
}

std::expected<std::optional<UpdateRecord>, ManifestError> read_manifest(std::string_view text,
                                                                        std::string_view current) {
  // Text that is too long or is not JSON becomes a null value, which fails the version check below
  // and so shares its error.
  const auto manifest =
      text.size() <= kMaxManifestBytes ? json::read_json_text(text).value_or(nlohmann::json()) : nlohmann::json();
  const auto version = manifest.is_object() ? string_member(manifest, "version") : std::nullopt;
  if (!version || !parse_version(*version)) {
    return std::unexpected(ManifestError{ManifestFailure::unusable, "Das Verzeichnis der Fassungen ist unbrauchbar."});
  }
  // An empty optional here is a success. The platform entry is looked at only after this, so a
  // manifest without this target is an error only when it offers something newer.
  if (!is_newer_version(*version, current)) return std::nullopt;
  const auto* platforms = object_member(manifest, "platforms");
  const auto* entry = platforms ? object_member(*platforms, kUpdateTarget) : nullptr;
  const auto url = entry ? string_member(*entry, "url") : std::nullopt;
  const auto signature = entry ? string_member(*entry, "signature") : std::nullopt;
  if (!url || !signature) return std::unexpected(ManifestError{ManifestFailure::no_target, std::string(kUpdateTarget)});
  UpdateRecord record{std::string(current),
                      *version,
                      string_member(manifest, "pub_date"),
                      string_member(manifest, "notes"),
                      package_size(*entry),
                      *url,
                      *signature};
  return record;
}

std::optional<std::string> clean_release_notes(const std::optional<std::string>& notes) {
  if (!notes || !text::is_valid_utf8(*notes)) return std::nullopt;
  std::string kept;
  for (std::size_t at = 0; at < notes->size();) {
    const auto [c, length] = text::code_point_at(*notes, at);
    // Newline is the one control character kept: "a\r\nb" becomes "a\nb", and tabs are dropped as
    // well.
    if (c == '\n' || !is_control(c)) kept.append(*notes, at, length);
    at += length;
  }
  // Trimmed after the filter, so notes made of nothing but blanks and control characters count as
  // none.
  std::string_view trimmed = text::trim(kept);
  if (trimmed.empty()) return std::nullopt;
  if (text::char_count(trimmed) <= kMaxNotesChars) return std::string(trimmed);
  // The limit counts characters while substr needs bytes, hence the conversion. The second trim
  // keeps a blank at the cut from standing before the ellipsis, which comes on top of the limit.
  return std::string(text::trim(trimmed.substr(0, text::prefix_bytes(trimmed, kMaxNotesChars)))) + "…";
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
  // Both helpers consume what they match, so the chains below rely on && stopping at the first
  // mismatch.
  const auto digits = [&](std::size_t count) { return take_digits(count) == count; };
  const auto one_of = [&](std::string_view choices) {
    if (rest.empty() || choices.find(rest.front()) == std::string_view::npos) return false;
    rest.remove_prefix(1);
    return true;
  };
  const bool date = digits(4) && one_of("-") && digits(2) && one_of("-") && digits(2);
  // Copied from the original text, since `rest` has moved on by now; it is returned only once the
  // whole timestamp has matched.
  const std::string calendar_date(pub_date->substr(0, 10));
  if (!date || !one_of("Tt ") || !digits(2) || !one_of(":") || !digits(2) || !one_of(":") || !digits(2)) {
    return std::nullopt;
  }
  // A dot needs at least one digit after it: "12:30:00.5Z" passes, "12:30:00.Z" does not.
  if (one_of(".") && take_digits(rest.size()) == 0) return std::nullopt;
  const bool offset = one_of("Zz") || (one_of("+-") && digits(2) && one_of(":") && digits(2));
  // An offset is required and nothing may follow it. It is not applied to the result:
  // "2024-05-01T23:30:00-05:00" gives "2024-05-01", the date as written.
  if (!offset || !rest.empty()) return std::nullopt;
  return calendar_date;
}

// Without a record, current_version supplies the version in use and the other details are passed
// as empty optionals; with one, the version stored in the record is used.
std::string update_check_json(std::string_view current_version, const std::optional<UpdateRecord>& record) {
  json::Writer reply;
  reply.begin_object();
  reply.member("available", record.has_value());
  reply.member("currentVersion", record ? record->current_version : current_version);
  reply.member("version", record ? std::optional(record->version) : std::nullopt);
  reply.member("notes", record ? clean_release_notes(record->notes) : std::nullopt);
  reply.member("date", record ? release_date(record->pub_date) : std::nullopt);
  reply.member("sizeBytes", record ? record->size_bytes : std::nullopt);
  reply.end_object();
  return reply.take();
}

}  // namespace zarvo::core::update
