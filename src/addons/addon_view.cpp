/*
 * Reads the page an add-on supplies as JSON, cuts it down to display limits and writes it out as
 * JSON again. `read_view_data` checks only the structure, through one nested reader per record;
 * `limit_view_data` is the separate step that shortens texts and filters actions.
 * `serialize_view_data` writes what it is given and applies no limit, so a page has to pass
 * through `limit_view_data` first if the limits are to hold.
 */
#include "addons/addon_view.hpp"

#include <array>

#include "addons/addon_manifest.hpp"
#include "addons/optional_text.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/text.hpp"

namespace zarvo::addons {
namespace {

constexpr std::size_t kNoteLimit = 240;
constexpr std::size_t kShortTextLimit = 64;
constexpr std::size_t kItemTextLimit = 2000;
constexpr std::size_t kItemLimit = 200;
constexpr std::size_t kActionLimit = 4;
constexpr std::array<std::string_view, 7> kIcons = {"copy", "delete", "undo", "refresh", "open", "edit", "check"};

// The `switch` cases in the readers are positions in these tables, so names and cases must be
// reordered together: "text" is index 2 of `kItemFields`, and case 2 of `read_item` fills
// `item.text`.
constexpr std::array<std::string_view, 3> kPageFields = {"note", "items", "actions"};
constexpr std::array<std::string_view, 5> kItemFields = {"id", "title", "text", "meta", "actions"};
constexpr std::array<std::string_view, 4> kActionFields = {"id", "label", "danger", "icon"};

bool read_action(json::Reader& reader, AddonViewAction& action) {
  return reader.read_record({"AddonViewAction", kActionFields, 2}, [&](std::size_t field) {
    switch (field) {
      case 0: return reader.read_string(action.id);
      case 1: return reader.read_string(action.label);
      case 2: return reader.read_bool(action.danger);
      default: return read_optional_text(reader, action.icon);
    }
  });
}

bool read_actions(json::Reader& reader, std::vector<AddonViewAction>& actions) {
  // The element is appended first and filled in place. A failed read leaves a partial one behind,
  // which does not matter because `read_view_data` then discards the page.
  return reader.read_sequence([&] { return read_action(reader, actions.emplace_back()); });
}

bool read_item(json::Reader& reader, AddonViewItem& item) {
  return reader.read_record({"AddonViewItem", kItemFields, 0}, [&](std::size_t field) {
    switch (field) {
      case 0: return read_optional_text(reader, item.id);
      case 1: return read_optional_text(reader, item.title);
      case 2: return reader.read_string(item.text);
      case 3: return read_optional_text(reader, item.meta);
      default: return read_actions(reader, item.actions);
    }
  });
}

bool read_page(json::Reader& reader, AddonViewData& page) {
  return reader.read_record({"AddonViewData", kPageFields, 0}, [&](std::size_t field) {
    switch (field) {
      case 0: return read_optional_text(reader, page.note);
      case 1: return reader.read_sequence([&] { return read_item(reader, page.items.emplace_back()); });
      default: return read_actions(reader, page.actions);
    }
  });
}

// Keeps an absent text absent instead of turning it into an empty one.
std::optional<std::string> truncate_optional(const std::optional<std::string>& text, std::size_t limit) {
  if (!text) return std::nullopt;
  return truncate_chars(*text, limit);
}

// Writes the array alone; within an object the caller must have written the key before.
void write_actions(json::Writer& writer, std::span<const AddonViewAction> actions) {
  writer.begin_array();
  for (const auto& action : actions) {
    writer.begin_object();
    writer.member("id", action.id);
    writer.member("label", action.label);
    writer.member("danger", action.danger);
    writer.member("icon", action.icon);
    writer.end_object();
  }
  writer.end_array();
}

}  // namespace

Result<AddonViewData> read_view_data(const std::optional<nlohmann::json>& view) {
  AddonViewData page;
  // A missing or null view is an empty page, not a fault.
  if (!view || view->is_null()) return page;
  auto reader = json::Reader::from_value(*view);
  if (!read_page(reader, page)) return fail(view_fault(reader.error_text()));
  return page;
}

AddonViewData limit_view_data(AddonViewData page) {
  page.note = truncate_optional(page.note, kNoteLimit);
  page.actions = sanitize_view_actions(page.actions);
  // Surplus items are cut from the end, before the loop, so no work goes into texts that are
  // dropped anyway.
  if (page.items.size() > kItemLimit) page.items.resize(kItemLimit);
  for (auto& item : page.items) {
    item.id = truncate_optional(item.id, kShortTextLimit);
    item.title = truncate_optional(item.title, kShortTextLimit);
    item.meta = truncate_optional(item.meta, kShortTextLimit);
    item.text = truncate_chars(item.text, kItemTextLimit);
    item.actions = sanitize_view_actions(item.actions);
  }
  return page;
}

AppError view_fault(std::string_view description) {
  return addon_error("Die Seite des Add-ons ist fehlerhaft: " + std::string(description));
}

// `substr` counts bytes, so the character count is first converted to the length of that prefix in
// bytes.
std::string take_chars(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, text::prefix_bytes(text, count)));
}

// The ellipsis counts towards the limit: with 64, a text of 64 characters stays whole, while one
// of 65 becomes its first 63 plus "…". `limit` must be at least 1, or `limit - 1` wraps around.
std::string truncate_chars(std::string_view text, std::size_t limit) {
  if (text::char_count(text) <= limit) return std::string(text);
  return take_chars(text, limit - 1) + "…";
}

std::vector<AddonViewAction> sanitize_view_actions(std::span<const AddonViewAction> actions) {
  std::vector<AddonViewAction> kept;
  for (const auto& action : actions) {
    // The limit counts kept actions, so blank ids use up no place: of six actions with a blank
    // second one, the first, third, fourth and fifth remain.
    if (kept.size() == kActionLimit) break;
    if (text::is_blank(action.id)) continue;
    // An icon outside `kIcons` costs the action only its icon; the action itself stays.
    const bool known_icon = action.icon && std::ranges::find(kIcons, *action.icon) != kIcons.end();
    kept.push_back({truncate_chars(action.id, kShortTextLimit), truncate_chars(action.label, kShortTextLimit),
                    action.danger, known_icon ? action.icon : std::nullopt});
  }
  return kept;
}

// Members are written in the same order as the field tables used for reading, with `write_actions`
// serving both the items and the page.
std::string serialize_view_data(const AddonViewData& page) {
  json::Writer writer;
  writer.begin_object();
  writer.member("note", page.note);
  writer.key("items");
  writer.begin_array();
  for (const auto& item : page.items) {
    writer.begin_object();
    writer.member("id", item.id);
    writer.member("title", item.title);
    writer.member("text", item.text);
    writer.member("meta", item.meta);
    writer.key("actions");
    write_actions(writer, item.actions);
    writer.end_object();
  }
  writer.end_array();
  writer.key("actions");
  write_actions(writer, page.actions);
  writer.end_object();
  return writer.take();
}

}  // namespace zarvo::addons
