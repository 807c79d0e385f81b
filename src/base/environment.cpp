/*
 * Reads environment variables as text, path or base address. The other two go through
 * environment_value(), so they treat unset and empty alike.
 */
#include "base/environment.hpp"

#include <cstdlib>
#include <string_view>

#include "base/text.hpp"

namespace zarvo {

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> environment_path(const char* name) {
  auto value = environment_value(name);
  if (!value) return std::nullopt;
  return std::filesystem::path(std::move(*value));
}

std::optional<std::string> environment_base_address(const char* name) {
  const auto value = environment_value(name);
  if (!value || text::is_blank(*value)) return std::nullopt;
  // A view into `value`, which must therefore live until the copy at the return.
  auto address = text::trim(*value);
  while (address.ends_with('/')) address.remove_suffix(1);
  return std::string(address);
}

}  // namespace zarvo
