#pragma once
// The host named by an address such as "https://user@[::1]:8080/v1".

#include <optional>
#include <string>
#include <string_view>

namespace zarvo::core {

// None without "://", with a '[' that has no ']', or with an empty host.
std::optional<std::string> host_aus_url(std::string_view address);

}  // namespace zarvo::core
