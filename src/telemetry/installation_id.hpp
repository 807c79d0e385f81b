#pragma once
// The anonymous installation id of the usage telemetry: 36 characters,
// lowercase hexadecimal in groups of 8, 4, 4, 4 and 12 joined by "-".

#include <optional>
#include <string>
#include <string_view>

namespace zarvo::telemetry {

// A new random id (version 4); none when the system gives no random bytes,
// which is logged. There is no fallback id: a fixed one would be shared by
// every installation that fell back to it.
std::optional<std::string> create_installation_id();

// Only an id of exactly this form is used, since it becomes part of a
// request path.
bool is_installation_id(std::string_view text);

}  // namespace zarvo::telemetry
