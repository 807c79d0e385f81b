#pragma once
// The line-shaped output of the command-line tools: its lines, and event
// lines that hold one JSON object each.

#include <optional>
#include <string_view>
#include <vector>

#include "base/json_reader.hpp"
#include "base/text.hpp"

namespace zarvo::llm {

// Split at line feeds, a carriage return before one dropped; a last line
// without a line feed counts, a final line feed adds no empty line.
std::vector<std::string_view> zeilen(std::string_view text);

// `read`(reader, event) on a line that holds one JSON object and nothing
// but white space after it; none for any other line. (The reader alone
// would also take a record in array form.)
template <class Event, class Read>
std::optional<Event> ereigniszeile_lesen(std::string_view line, Read&& read) {
  const auto start = line.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || line[start] != '{' || !text::is_valid_utf8(line)) return std::nullopt;
  auto reader = json::Reader::from_text(line);
  Event event;
  if (!read(reader, event) || !reader.finish()) return std::nullopt;
  return event;
}

}  // namespace zarvo::llm
