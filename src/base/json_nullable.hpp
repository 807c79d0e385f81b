#pragma once
// Optional members of written records: the value, or null without one.

#include <optional>
#include <string>
#include <type_traits>

#include "base/json_writer.hpp"

namespace zarvo::json {

template <class Value>
void value_or_null(Writer& out, const std::optional<Value>& value) {
  if (!value) {
    out.null();
  } else if constexpr (std::is_same_v<Value, std::string>) {
    out.string(*value);
  } else {
    out.number(*value);
  }
}

}  // namespace zarvo::json
