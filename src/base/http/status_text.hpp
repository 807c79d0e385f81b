#pragma once
// Status codes as messages show them: "404 Not Found".

#include <optional>
#include <string>
#include <string_view>

namespace zarvo::http {

// The standard reason phrase of a status code, or none for a code without one.
std::optional<std::string_view> reason_phrase(int status);

// The code, a blank and its reason phrase; "<unknown status code>" stands in
// for a code without one ("599 <unknown status code>").
std::string status_text(int status);

}  // namespace zarvo::http
