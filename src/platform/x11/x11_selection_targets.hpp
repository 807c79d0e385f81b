#pragma once
// What a selection this program owns holds under each target: the text in
// its forms (STRING as Latin-1), the formats as they were put, the history
// hint, and the list of targets itself.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system_clipboard.hpp"

namespace zarvo::platform {

// What this program offers while it owns the selection.
struct SelectionContent {
  std::optional<std::string> text;
  std::vector<std::pair<std::string, Bytes>> formats;
  // Offered with the hint clipboard managers read to leave it out of their
  // history (x-kde-passwordManagerHint).
  bool out_of_history = false;
};

// The targets a text is offered under.
inline constexpr std::array<std::string_view, 4> kTextTargets{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain",
                                                              "STRING"};
bool is_text_target(std::string_view name);
// A target that holds content of its own, not a text form or a description
// of the selection.
bool is_content_target(std::string_view name);

// The names TARGETS answers with for `content`.
std::vector<std::string> offered_targets(const SelectionContent& content);

// The bytes of one target that holds data (not TARGETS or TIMESTAMP): made
// for it (a text form, the hint) or those of a format, held by the content
// they came from, which must outlive them.
class TargetBytes {
 public:
  // Nothing when `content` offers nothing under `target`.
  static std::optional<TargetBytes> of(const SelectionContent& content, std::string_view target);
  const Bytes& bytes() const { return held_ != nullptr ? *held_ : made_; }

 private:
  Bytes made_;
  const Bytes* held_ = nullptr;
};

}  // namespace zarvo::platform
