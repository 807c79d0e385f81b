/*
 * Cuts text into lines as views into the caller's text, which must outlive them.
 */
#include "llm/ereigniszeile.hpp"

namespace zarvo::llm {

std::vector<std::string_view> zeilen(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A carriage return without a line feed after it stays: "a\r\nb\r" gives "a" and "b\r".
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

}  // namespace zarvo::llm
