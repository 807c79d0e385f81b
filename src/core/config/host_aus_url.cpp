/*
 * Cuts the host out of an address by narrowing one view step by step, without checking that the
 * host is well formed.
 */
#include "core/config/host_aus_url.hpp"

namespace zarvo::core {

std::optional<std::string> host_aus_url(std::string_view address) {
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = address.substr(scheme_end + 3);
  // The path goes first, so an '@' inside it cannot be taken for the end of the user part:
  // "user@[::1]:8080/v1" becomes "user@[::1]:8080", then "[::1]:8080", then "::1".
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  std::string_view host;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = rest.substr(1, close - 1);
  } else {
    host = rest.substr(0, rest.find(':'));
  }
  if (host.empty()) return std::nullopt;
  return std::string(host);
}

}  // namespace zarvo::core
