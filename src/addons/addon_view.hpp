#pragma once
// An add-on's page as the main window shows it: read from the "view" value
// of a reply, cut to fixed limits, written back as JSON. The page renders
// every text as text, never as markup.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace zarvo::addons {

struct AddonViewAction {
  std::string id;
  std::string label;
  bool danger = false;
  std::optional<std::string> icon;
  bool operator==(const AddonViewAction&) const = default;
};

struct AddonViewItem {
  std::optional<std::string> id;
  std::optional<std::string> title;
  std::string text;
  std::optional<std::string> meta;
  std::vector<AddonViewAction> actions;
  bool operator==(const AddonViewItem&) const = default;
};

struct AddonViewData {
  std::optional<std::string> note;
  std::vector<AddonViewItem> items;
  std::vector<AddonViewAction> actions;
  bool operator==(const AddonViewData&) const = default;
};

// None or null is the empty page; a fault is the page's error (view_fault)
// with the reader's description.
Result<AddonViewData> read_view_data(const std::optional<nlohmann::json>& view);
// The page's limits: note, items, their texts and every list of buttons.
AddonViewData limit_view_data(AddonViewData page);
// A failed read as the page's error.
AppError view_fault(std::string_view description);

std::string take_chars(std::string_view text, std::size_t count);
std::string truncate_chars(std::string_view text, std::size_t limit);
std::vector<AddonViewAction> sanitize_view_actions(std::span<const AddonViewAction> actions);

std::string serialize_view_data(const AddonViewData& page);

}  // namespace zarvo::addons
