/*
 * Puts marks around identifying values, strips them again or replaces whole marked spans with a
 * mask. Wrapping first strips any marks from the value, so spans do not nest and masking can pair
 * an opening with the next closing mark.
 */
#include "base/identifying.hpp"

#include <algorithm>

namespace zarvo {
namespace {

// Both marks are three bytes long and share their first two.
bool mark_at(std::string_view text, std::size_t at) {
  return text.substr(at).starts_with(kIdentifyingOpening) || text.substr(at).starts_with(kIdentifyingClosing);
}

}  // namespace

std::string without_identifying_marks(std::string_view text) {
  // The two shared bytes also begin other characters; those merely take the slower path and come
  // through unchanged.
  if (text.find(kIdentifyingOpening.substr(0, 2)) == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (mark_at(text, at)) {
      at += kIdentifyingOpening.size();
      continue;
    }
    out += text[at++];
  }
  return out;
}

std::string identifying(std::string_view value) {
  std::string out(kIdentifyingOpening);
  out += without_identifying_marks(value);
  out += kIdentifyingClosing;
  return out;
}

std::string identifying_masked(std::string_view text, std::string_view mask) {
  std::string out;
  std::size_t copied = 0;
  for (auto opening = text.find(kIdentifyingOpening); opening != std::string_view::npos;
       opening = text.find(kIdentifyingOpening, copied)) {
    out.append(text.substr(copied, opening - copied));
    out.append(mask);
    const auto value_at = opening + kIdentifyingOpening.size();
    // The search for the closing mark ends at the line break, which itself is kept, so a cut-off
    // span does not swallow the next line.
    const auto line_end = std::min(text.find('\n', value_at), text.size());
    const auto closing = text.substr(0, line_end).find(kIdentifyingClosing, value_at);
    copied = closing == std::string_view::npos ? line_end : closing + kIdentifyingClosing.size();
  }
  // After any span `copied` is at least 3, the length of the opening mark, so 0 means nothing was
  // masked.
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

}  // namespace zarvo
