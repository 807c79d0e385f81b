#pragma once
// A text or null, as the add-on's records allow for their optional texts.

#include <optional>
#include <string>

#include "base/json_reader.hpp"

namespace zarvo::addons {

inline bool read_optional_text(json::Reader& reader, std::optional<std::string>& out) {
  return reader.read_optional(out, [&](std::string& value) { return reader.read_string(value); });
}

}  // namespace zarvo::addons
