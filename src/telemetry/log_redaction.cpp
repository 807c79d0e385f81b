#include "telemetry/log_redaction.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/identifying.hpp"
#include "base/text.hpp"

namespace zarvo::telemetry {
namespace {

// Every field the program logs a program or window name under: the target
// program, what stood in front instead, the shell flyout and what lay behind
// it, and the window class.
constexpr std::array<std::string_view, 9> kMaskedPrefixes{
    "ziel=", "process=", "jetzt=", "erwartet=", "gefunden=", "dahinter=", "klasse=", "flyout=", "shell="};

// The changed-target message names both programs inside its text, wherever
// it is logged ("error=", "message=").
constexpr std::string_view kChangedTargetOpening = "Beim Einfügen war ";
constexpr std::string_view kChangedTargetMiddle = " vorn statt ";
constexpr std::string_view kChangedTargetClosing = ". Der Text wurde deshalb nicht eingefügt.";

bool is_record_start(std::string_view line) {
  if (line.size() < 5) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return line[4] == '-';
}

// The length of a quoted value from its opening quote up to and including
// its closing one, or to the end of the text.
std::size_t quoted_length(std::string_view rest) {
  for (std::size_t at = 1; at < rest.size(); ++at) {
    if (rest[at] == '\\') {
      ++at;
    } else if (rest[at] == '"') {
      return at + 1;
    }
  }
  return rest.size();
}

std::size_t bare_length(std::string_view rest) {
  std::size_t at = 0;
  while (at < rest.size()) {
    const auto c = text::code_point_at(rest, at);
    if (text::is_white_space(c.value)) break;
    at += c.length;
  }
  return at;
}

bool continues_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-' || static_cast<unsigned char>(c) >= 0x80;
}

std::string shortening_note(std::size_t omitted) {
  return fmt::format("[Anfang gekürzt: {} Bytes weggelassen, das Ende ist vollständig]\n", omitted);
}

std::size_t next_boundary(std::string_view text, std::size_t at) {
  while (at < text.size() && text::is_continuation_byte(text[at])) ++at;
  return at;
}

// Replaces the text from `from` up to `marker` (or, missing on this line, up
// to the line's end) by the mask; returns where the copy goes on.
std::size_t mask_up_to(std::string_view text, std::size_t from, std::string_view marker, std::string& out) {
  const auto line_end = std::min(text.find('\n', from), text.size());
  const auto found = text.substr(0, line_end).find(marker, from);
  out += kMasked;
  return found == std::string_view::npos ? line_end : found;
}

std::string names_in_messages_masked(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (auto at = text.find(kChangedTargetOpening); at != std::string_view::npos;
       at = text.find(kChangedTargetOpening, copied)) {
    const auto name_at = at + kChangedTargetOpening.size();
    out.append(text.substr(copied, name_at - copied));
    copied = mask_up_to(text, name_at, kChangedTargetMiddle, out);
    if (!text.substr(copied).starts_with(kChangedTargetMiddle)) continue;
    const auto second_at = copied + kChangedTargetMiddle.size();
    out.append(kChangedTargetMiddle);
    copied = mask_up_to(text, second_at, kChangedTargetClosing, out);
  }
  out.append(text.substr(copied));
  return out;
}

std::string field_values_masked(std::string_view text) {
  std::string out;
  // The mark is longer than most values it replaces; growing past the
  // reserve would copy the whole log once more. Pages never written cost
  // nothing.
  out.reserve(text.size() + text.size() / 4);
  // Each prefix's next place is searched again only once the text has
  // passed it: searching every prefix afresh after each value would scan
  // the rest of a log once per value for a prefix it never holds.
  std::array<std::size_t, kMaskedPrefixes.size()> next{};
  for (std::size_t i = 0; i < next.size(); ++i) next[i] = text.find(kMaskedPrefixes[i]);
  std::size_t copied = 0;
  while (true) {
    const auto first = std::ranges::min_element(next);
    if (*first == std::string_view::npos) break;
    const auto prefix = kMaskedPrefixes[static_cast<std::size_t>(first - next.begin())];
    const std::size_t value_at = *first + prefix.size();
    out.append(text.substr(copied, value_at - copied));
    const auto rest = text.substr(value_at);
    copied = value_at + (rest.starts_with('"') ? quoted_length(rest) : bare_length(rest));
    out += kMasked;
    for (std::size_t i = 0; i < next.size(); ++i) {
      if (next[i] != std::string_view::npos && next[i] < copied) next[i] = text.find(kMaskedPrefixes[i], copied);
    }
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

RemovedRecords erkannten_text_entfernen(std::string_view text) {
  RemovedRecords result;
  result.text.reserve(text.size() + 1);  // a last line gets its line feed
  bool skipping = false;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto newline = text.find('\n', start);
    const auto end = newline == std::string_view::npos ? text.size() : newline;
    auto line = text.substr(start, end - start);
    if (newline != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    start = newline == std::string_view::npos ? text.size() : newline + 1;
    if (is_record_start(line)) {
      skipping = line.find(kRecognisedTextMarker) != std::string_view::npos;
      if (skipping) {
        ++result.removed;
        continue;
      }
    } else if (skipping) {
      continue;
    }
    result.text += line;
    result.text += '\n';
  }
  return result;
}

std::string werte_schwaerzen(std::string_view text) {
  auto masked = field_values_masked(identifying_masked(text, kMasked));
  if (masked.find(kChangedTargetOpening) == std::string::npos) return masked;
  return names_in_messages_masked(masked);
}

std::string home_folder_masked(std::string_view text, std::string_view home) {
  while (home.size() > 1 && home.ends_with('/')) home.remove_suffix(1);
  // A home of "/" would mask every path; no home, nothing to find.
  if (home.size() <= 1) return std::string(text);
  std::string out;
  std::size_t copied = 0;
  for (auto at = text.find(home); at != std::string_view::npos; at = text.find(home, at + 1)) {
    const auto end = at + home.size();
    // "/home/al" is no part of "/home/alice".
    if (end < text.size() && continues_name(text[end])) continue;
    out.append(text.substr(copied, at - copied));
    out.append(kMasked);
    copied = end;
    at = end - 1;
  }
  out.append(text.substr(copied));
  return out;
}

std::string anfang_kuerzen(std::string whole, std::size_t limit) {
  if (whole.size() <= limit) return whole;
  const std::string_view text = whole;
  const std::size_t longest_note = shortening_note(text.size()).size();
  if (limit <= longest_note) return std::string(text.substr(next_boundary(text, text.size() - limit)));
  std::size_t start = next_boundary(text, text.size() - (limit - longest_note));
  if (const auto newline = text.find('\n', start); newline != std::string_view::npos) start = newline + 1;
  return shortening_note(start) + std::string(text.substr(start));
}

}  // namespace zarvo::telemetry
