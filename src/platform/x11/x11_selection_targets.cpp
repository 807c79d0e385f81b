/*
 * Turns a SelectionContent into what a requesting program sees: offered_targets() lists the names,
 * and TargetBytes::of() finds the bytes behind one name. The two must stay in step, so that a
 * listed text form, format or hint also yields bytes. Where a format shares its name with a text
 * form, the text wins if there is one.
 */
#include "platform/x11/x11_selection_targets.hpp"

#include <algorithm>
#include <cstdint>

namespace zarvo::platform {
namespace {

constexpr std::string_view kHistoryHint = "x-kde-passwordManagerHint";

// Targets that describe the selection rather than hold content.
constexpr std::array<std::string_view, 12> kNotContent{
    "TARGETS",          "TIMESTAMP", "MULTIPLE",      "SAVE_TARGETS", "DELETE", "INSERT_PROPERTY",
    "INSERT_SELECTION", "TEXT",      "COMPOUND_TEXT", "UTF8_STRING",  "STRING", kHistoryHint};

// STRING is Latin-1 by definition; every character it cannot hold becomes
// one '?'.
Bytes latin1_of(const std::string& utf8) {
  Bytes out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // 0x100 stands for "not Latin-1" and ends up as '?'. For example, C3 A9 gives (3 << 6) | 0x29
    // = 0xE9, while the three bytes E2 82 AC keep 0x100 and give a single '?'. A two-byte lead at
    // the very end does the same.
    std::uint32_t code_point = length == 1 ? lead : 0x100;
    if (length == 2 && i + 1 < utf8.size())
      code_point = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
    out.push_back(code_point <= 0xFF ? static_cast<std::uint8_t>(code_point) : '?');
    i += length;
  }
  return out;
}

}  // namespace

bool is_text_target(std::string_view name) { return std::ranges::find(kTextTargets, name) != kTextTargets.end(); }

bool is_content_target(std::string_view name) {
  // The prefix test also rejects text/plain with any charset parameter, not just the forms in
  // kTextTargets.
  return !name.empty() && !name.starts_with("text/plain") && std::ranges::find(kNotContent, name) == kNotContent.end();
}

std::vector<std::string> offered_targets(const SelectionContent& content) {
  std::vector<std::string> names{"TARGETS", "TIMESTAMP"};
  if (content.text)
    for (const auto name : kTextTargets) names.emplace_back(name);
  for (const auto& [name, data] : content.formats) names.push_back(name);
  if (content.out_of_history) names.emplace_back(kHistoryHint);
  return names;
}

std::optional<TargetBytes> TargetBytes::of(const SelectionContent& content, std::string_view target) {
  TargetBytes found;
  if (target == kHistoryHint && content.out_of_history) {
    constexpr std::string_view kSecret = "secret";
    found.made_.assign(kSecret.begin(), kSecret.end());
  } else if (target == "STRING" && content.text) {
    // Must come before the is_text_target() branch, which also matches STRING and would send it as
    // UTF-8.
    found.made_ = latin1_of(*content.text);
  } else if (is_text_target(target) && content.text) {
    found.made_.assign(content.text->begin(), content.text->end());
  } else {
    const auto format = std::ranges::find(content.formats, target, &std::pair<std::string, Bytes>::first);
    if (format == content.formats.end()) return std::nullopt;
    // Points into `content` without copying. held_ stays null for made bytes rather than pointing
    // at made_, so moving a TargetBytes leaves bytes() valid.
    found.held_ = &format->second;
  }
  return found;
}

}  // namespace zarvo::platform
