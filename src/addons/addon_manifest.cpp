/*
 * Turns manifest JSON into an AddonManifest and back. Reading has two stages: the read functions
 * settle the shape and leave their error text in the reader, then the validate functions judge the
 * values. A manifest returned by parsing has passed both, which is why other code may join its id,
 * entry and icon to a folder path. Ids that arrive by another way get the same id rule through
 * check_addon_id, and the write functions produce the field names that the read functions accept.
 */
#include "addons/addon_manifest.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "addons/optional_text.hpp"
#include "base/json_reader.hpp"
#include "base/read_file.hpp"
#include "base/result.hpp"
#include "base/text.hpp"
#include "platform/data_folders.hpp"

namespace zarvo::addons {
namespace {

namespace fs = std::filesystem;

// A manifest is a few kilobytes; anything near this is no manifest.
constexpr std::uintmax_t kManifestByteLimit = 1 << 20;
// Counted in bytes, which for ids equals characters, as only ASCII is allowed in them; the view's
// label is counted in characters instead.
constexpr std::size_t kIdByteLimit = 64;
constexpr std::size_t kFileNameByteLimit = 128;
constexpr std::size_t kViewLabelCharLimit = 24;

// The position of a name is the case number in read_manifest, so inserting or reordering names
// means renumbering the cases there. The two arrays below are tied to read_choice and read_view in
// the same way.
constexpr std::array<std::string_view, 11> kManifestFields = {
    "formatVersion", "id", "name", "version", "description", "author", "entry", "icon", "events", "settings", "view"};
constexpr std::size_t kEntryField = 6;
constexpr std::array<std::string_view, 3> kChoiceFields = {"value", "label", "description"};
constexpr std::array<std::string_view, 2> kViewFields = {"label", "empty"};

bool read_choice(json::Reader& reader, AddonChoice& choice) {
  return reader.read_record({"AddonChoice", kChoiceFields, 2}, [&](std::size_t field) {
    switch (field) {
      case 0: return reader.read_string(choice.value);
      case 1: return reader.read_string(choice.label);
      default: return read_optional_text(reader, choice.description);
    }
  });
}

// A setting is an object only: its kind's `type` and `options` stand beside
// the other keys, so the array form would have no order to follow.
bool read_setting(json::Reader& reader, AddonSetting& setting) {
  // Notes which known keys occurred, which serves both the refusal of duplicates and the checks
  // for missing fields. An empty value could not show whether its key was there.
  std::set<std::string, std::less<>> seen;
  std::string type;
  // Passed over until the type is known: a boolean ignores its options,
  // whatever they hold, while a choice reads them strictly.
  std::optional<std::size_t> options;
  const bool read = reader.read_map([&](std::string key) {
    // Unknown keys are skipped before the duplicate check, so they may occur and even repeat.
    if (key != "key" && key != "label" && key != "description" && key != "type" && key != "options" &&
        key != "default") {
      return reader.skip_value();
    }
    if (!seen.insert(key).second) return reader.fail_here("duplicate field `" + key + "`");
    if (key == "key") return reader.read_string(setting.key);
    if (key == "label") return reader.read_string(setting.label);
    if (key == "description") return read_optional_text(reader, setting.description);
    if (key == "type") return reader.read_string(type);
    if (key == "default") return reader.read_value(setting.default_value);
    // Only the position is kept, because "options" may come before "type". With "options": 5 a
    // boolean is accepted, while a choice fails once it reads that position again.
    options = reader.place();
    return reader.skip_value();
  });
  if (!read) return false;
  for (const std::string_view required : {"key", "label", "type"}) {
    if (!seen.contains(required)) return reader.fail_here("missing field `" + std::string(required) + "`");
  }
  if (type == "boolean") {
    setting.kind = AddonBooleanSetting{};
  } else if (type == "choice") {
    if (!options) return reader.fail_here("missing field `options`");
    std::vector<AddonChoice> choices;
    // Each option is added first and filled in place. When one fails, the partly filled list is
    // dropped with the function's return.
    const bool read_choices = reader.read_again(
        *options, [&] { return reader.read_sequence([&] { return read_choice(reader, choices.emplace_back()); }); });
    if (!read_choices) return false;
    setting.kind = AddonChoiceSetting{std::move(choices)};
  } else {
    return reader.fail_here("unknown variant `" + type + "`, expected `boolean` or `choice`");
  }
  // Asks for the key, not for a value: "default": null is accepted, a setting without the key is
  // not.
  if (!seen.contains("default")) return reader.fail_here("missing field `default`");
  return true;
}

bool read_view(json::Reader& reader, AddonView& view) {
  return reader.read_record({"AddonView", kViewFields, 1}, [&](std::size_t field) {
    if (field == 0) return reader.read_string(view.label);
    return read_optional_text(reader, view.empty);
  });
}

bool read_manifest(json::Reader& reader, AddonManifest& manifest) {
  // Without this flag a missing entry would look like an empty one and be refused as a bad file
  // name instead of a missing field.
  bool has_entry = false;
  const bool read = reader.read_record({"AddonManifest", kManifestFields, 4}, [&](std::size_t field) {
    switch (field) {
      case 0: return reader.read_u32(manifest.format_version);
      case 1: return reader.read_string(manifest.id);
      case 2: return reader.read_string(manifest.name);
      case 3: return reader.read_string(manifest.version);
      case 4: return reader.read_string(manifest.description);
      case 5: return read_optional_text(reader, manifest.author);
      case kEntryField: has_entry = true; return reader.read_string(manifest.entry);
      case 7: return read_optional_text(reader, manifest.icon);
      case 8: return reader.read_string_list(manifest.events);
      // As with the options, a setting is appended before it is read, so after a failure the
      // manifest is half filled and must not be used; parse_addon_manifest discards it.
      case 9: return reader.read_sequence([&] { return read_setting(reader, manifest.settings.emplace_back()); });
      default: return reader.read_optional(manifest.view, [&](AddonView& view) { return read_view(reader, view); });
    }
  });
  if (!read) return false;
  if (!has_entry) return reader.fail_here("missing field `entry`");
  return reader.finish();
}

AppError malformed(std::string_view reason) {
  return addon_error(fmt::format("{} ist fehlerhaft: {}", kManifestFileName, reason));
}

// Leaving out dots and slashes keeps an id from naming a parent folder, a path or one of the
// dotted temporaries. Without capitals, no two ids differ only in case, which some file systems
// would treat as one folder.
bool is_id_character(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

bool is_valid_id(std::string_view id) {
  return !id.empty() && id.size() <= kIdByteLimit && std::ranges::all_of(id, is_id_character);
}

bool is_image_name(std::string_view icon) {
  // Guards the subtraction below: for a shorter name the unsigned difference would wrap round to a
  // huge position and substr would throw.
  if (icon.size() < 4) return false;
  const auto ending = icon.substr(icon.size() - 4);
  return (text::eq_ignore_ascii_case(ending, ".svg") || text::eq_ignore_ascii_case(ending, ".png")) &&
         is_plain_file_name(icon);
}

Result<void> validate_view(const AddonView& view) {
  if (text::is_blank(view.label)) return fail(addon_error("Der Seite des Add-ons fehlt eine Beschriftung."));
  // Exactly 24 characters still pass, 25 are refused.
  if (text::char_count(view.label) > kViewLabelCharLimit) {
    return fail(addon_error(
        fmt::format("Die Beschriftung der Seite ist länger als {} Zeichen und passt nicht in die Seitenleiste.",
                    kViewLabelCharLimit)));
  }
  return {};
}

Result<void> validate_setting(const AddonSetting& setting) {
  if (text::is_blank(setting.key)) return fail(addon_error("Eine Einstellung hat keinen Schlüssel."));
  const auto* choice = std::get_if<AddonChoiceSetting>(&setting.kind);
  // An empty "options" array is well-formed JSON and gets through reading, so it is refused here.
  // For a boolean the pointer is null and there is nothing to check.
  if (choice != nullptr && choice->options.empty()) {
    return fail(addon_error(fmt::format("Die Auswahl „{}“ hat keine Möglichkeiten.", setting.key)));
  }
  return {};
}

const char* kIdRefusal = "Die Kennung darf nur Kleinbuchstaben, Ziffern, Bindestrich und Unterstrich enthalten.";

void write_choice(json::Writer& writer, const AddonChoice& choice) {
  writer.begin_object();
  writer.member("value", choice.value);
  writer.member("label", choice.label);
  writer.member("description", choice.description);
  writer.end_object();
}

void write_setting(json::Writer& writer, const AddonSetting& setting) {
  writer.begin_object();
  writer.member("key", setting.key);
  writer.member("label", setting.label);
  writer.member("description", setting.description);
  // The type is not stored as text but follows from the variant's alternative. Whatever is no
  // choice is written as a boolean, so a further kind needs a branch here as well as in
  // read_setting.
  if (const auto* choice = std::get_if<AddonChoiceSetting>(&setting.kind)) {
    writer.member("type", "choice");
    writer.key("options");
    writer.begin_array();
    for (const auto& option : choice->options) write_choice(writer, option);
    writer.end_array();
  } else {
    writer.member("type", "boolean");
  }
  writer.key("default");
  writer.value(setting.default_value);
  writer.end_object();
}

}  // namespace

AppError addon_error(std::string text) { return {ErrorKind::addon, std::move(text)}; }

Result<AddonManifest> parse_addon_manifest(std::string_view bytes) {
  // Checked before parsing, so that the reader and the texts taken from the manifest only meet
  // valid UTF-8.
  if (!text::is_valid_utf8(bytes)) return fail(malformed(kInvalidUtf8Text));
  auto reader = json::Reader::from_text(bytes);
  AddonManifest manifest;
  if (!read_manifest(reader, manifest)) return fail(malformed(reader.error_text()));
  // Runs after the whole text was read, so an error of form anywhere is reported before any error
  // of value.
  TRY(validate_addon_manifest(manifest));
  return manifest;
}

Result<AddonManifest> read_addon_manifest(const fs::path& path) {
  std::error_code size_error;
  const auto size = fs::file_size(path, size_error);
  // Refuses a large file before it is loaded; exactly 1048576 bytes still pass. A failed size
  // query is no refusal here: the read below then reports the reason in its own words.
  if (!size_error && size > kManifestByteLimit) {
    return fail(addon_error(fmt::format("{} nicht lesbar: die Datei ist größer als 1 MiB", kManifestFileName)));
  }
  auto bytes = read_regular_file(path);
  if (!bytes) return fail(addon_error(fmt::format("{} nicht lesbar: {}", kManifestFileName, bytes.error().text)));
  return parse_addon_manifest(*bytes);
}

Result<void> validate_addon_manifest(const AddonManifest& manifest) {
  // The first failure is the one returned. The format comes first, so a manifest for another
  // format is told so, rather than blamed for a value that its own format may allow.
  if (manifest.format_version != kAddonFormatVersion) {
    return fail(addon_error(fmt::format("Dieses Add-on ist für Format {} gebaut, Zarvo Dedev versteht Format {}.",
                                        manifest.format_version, kAddonFormatVersion)));
  }
  if (!is_valid_id(manifest.id)) return fail(addon_error(kIdRefusal));
  if (text::is_blank(manifest.name)) return fail(addon_error("Dem Add-on fehlt ein Name."));
  if (text::is_blank(manifest.version)) return fail(addon_error("Dem Add-on fehlt eine Fassungsnummer."));
  if (!is_plain_file_name(manifest.entry)) {
    return fail(addon_error("Der Einstiegspunkt muss ein einfacher Dateiname im Add-on-Verzeichnis sein."));
  }
  // An icon may be absent, but one that is given needs an image ending and must lie directly in
  // the add-on folder: "bilder/logo.svg" is refused.
  if (manifest.icon && !is_image_name(*manifest.icon)) {
    return fail(
        addon_error("Das Sinnbild muss ein Name aus der Zeichensammlung sein oder eine .svg- oder "
                    ".png-Datei im Add-on-Verzeichnis."));
  }
  if (manifest.view) {
    if (auto valid = validate_view(*manifest.view); !valid) return valid;
  }
  for (const auto& setting : manifest.settings) {
    if (auto valid = validate_setting(setting); !valid) return valid;
  }
  return {};
}

// Keeps a name inside the folder it is joined to: "bin/start", "C:start" and ".." are refused,
// while "start.sh" and "..start" pass. Backslash and colon are refused on every system, also where
// they are ordinary characters.
bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.size() > kFileNameByteLimit) return false;
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  return name != "." && name != "..";
}

// Only computes the path and does not look at the disk, so the folder need not exist. "wetter"
// becomes the folder of that name under the root; "../wetter" fails at its first character.
Result<fs::path> check_addon_id(const fs::path& root, std::string_view id) {
  if (!is_valid_id(id)) return fail(addon_error(kIdRefusal));
  if (root.empty()) return fail(addon_error(std::string(platform::kNoDataFolderText)));
  return root / std::string(id);
}

// Writes into an object that the caller has opened and will close, so that the caller can add
// members of its own.
void write_manifest_members(json::Writer& writer, const AddonManifest& manifest) {
  writer.member("formatVersion", manifest.format_version);
  writer.member("id", manifest.id);
  writer.member("name", manifest.name);
  writer.member("version", manifest.version);
  writer.member("description", manifest.description);
  writer.member("author", manifest.author);
  writer.member("entry", manifest.entry);
  writer.member("icon", manifest.icon);
  writer.key("events");
  writer.begin_array();
  for (const auto& event : manifest.events) writer.string(event);
  writer.end_array();
  writer.key("settings");
  writer.begin_array();
  for (const auto& setting : manifest.settings) write_setting(writer, setting);
  writer.end_array();
  writer.key("view");
  // Without a view the key is still written, with null, so a reader of the list finds it in each
  // row.
  if (manifest.view) {
    writer.begin_object();
    writer.member("label", manifest.view->label);
    writer.member("empty", manifest.view->empty);
    writer.end_object();
  } else {
    writer.null();
  }
}

}  // namespace zarvo::addons
