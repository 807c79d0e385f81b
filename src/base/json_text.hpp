#pragma once
// A JSON value kept as its compact text, for records that carry values they
// never look into: their headers then need no JSON library, and two equal
// values compare equal because the text is always written the same way.

#include <string>

namespace zarvo::json {

struct Text {
  std::string compact = "null";
  bool operator==(const Text&) const = default;
};

}  // namespace zarvo::json
