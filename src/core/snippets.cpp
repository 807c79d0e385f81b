/*
 * Replaces spoken keywords in a text by their snippet texts. Keyword and text are compared as
 * lower-case letters and digits only, so punctuation and spacing do not matter, and each hit is
 * mapped back to its place in the original text.
 */
#include "core/snippets.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/text.hpp"

namespace zarvo::core {
namespace {

bool alphanumeric_ending_at(std::string_view text, std::size_t end) {
  return text::is_alphanumeric(text::code_point_before(text, end).value);
}

bool alphanumeric_starting_at(std::string_view text, std::size_t at) {
  return text::is_alphanumeric(text::code_point_at(text, at).value);
}

// The lower-cased letters and digits of a text, with the span in the text
// of the character every byte came from.
struct Normalised {
  std::string text;
  // One entry for each byte of `text`: “a-B” gives “ab” with the spans 0–1 and 2–3.
  std::vector<std::pair<std::size_t, std::size_t>> origin;
};

Normalised normalise(std::string_view text) {
  Normalised out;
  for (std::size_t at = 0; at < text.size();) {
    const auto [code_point, length] = text::code_point_at(text, at);
    if (text::is_alphanumeric(code_point)) {
      const auto lowered = text::to_lowercase(text.substr(at, length));
      out.text += lowered;
      out.origin.insert(out.origin.end(), lowered.size(), {at, at + length});
    }
    at += length;
  }
  return out;
}

bool usable(const Snippet& snippet) { return !text::is_blank(snippet.keyword) && !snippet.text.empty(); }

std::string apply_snippet(const std::string& text, const Snippet& snippet) {
  const auto key = normalise(snippet.keyword).text;
  // A keyword of punctuation alone leaves nothing to search for, and an empty key would match
  // everywhere.
  if (key.empty()) return text;
  const auto normalised = normalise(text);
  std::string out;
  std::size_t copied_to = 0;
  for (auto p = normalised.text.find(key); p != std::string::npos;) {
    // For the key “mfg” in “Hallo M-f-g!” the hit covers bytes 6 to 11, so the hyphens are
    // replaced along with the letters.
    const auto start = normalised.origin[p].first;
    const auto end = normalised.origin[p + key.size() - 1].second;
    const bool bounded = (start == 0 || !alphanumeric_ending_at(text, start)) &&
                         (end == text.size() || !alphanumeric_starting_at(text, end));
    // An occurrence that starts inside the character the last one ended in
    // would overlap that replacement.
    if (!bounded || start < copied_to) {
      // Moves on by a single byte, since a valid hit may overlap the rejected one.
      p = normalised.text.find(key, p + 1);
      continue;
    }
    out.append(text, copied_to, start - copied_to);
    out += snippet.text;
    copied_to = end;
    p = normalised.text.find(key, p + key.size());
  }
  out.append(text, copied_to);
  return out;
}

}  // namespace

std::string expand_snippets(std::string_view text, std::span<const Snippet> snippets) {
  std::vector<const Snippet*> ordered;
  for (const auto& snippet : snippets)
    if (usable(snippet)) ordered.push_back(&snippet);
  // Longer keywords go first, so a short one cannot use up part of a longer one; equal lengths
  // keep the given order.
  std::stable_sort(ordered.begin(), ordered.end(), [](const Snippet* a, const Snippet* b) {
    return text::char_count(a->keyword) > text::char_count(b->keyword);
  });
  std::string current(text);
  for (const auto* snippet : ordered) {
    if (current.empty()) break;
    // Each snippet works on the previous result, so inserted text can itself be expanded by a
    // later keyword.
    current = apply_snippet(current, *snippet);
  }
  return current;
}

}  // namespace zarvo::core
