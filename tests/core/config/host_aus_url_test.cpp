/*
 * Checks which part of an address counts as the host, and that an address without a scheme or a
 * host gives nullopt.
 */
#include "core/config/host_aus_url.hpp"

#include <gtest/gtest.h>

namespace zarvo::core {
namespace {

TEST(HostAusUrl, FindsTheHost) {
  // User data ends at the last @, so a@b@host gives host, but an @ after the ? is not looked at.
  // Brackets are stripped from ::1.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"http://localhost:1234/v1", "localhost"},
      {"https://user:pw@api.example.com/v1?x=1", "api.example.com"},
      {"https://a@b@host#frag", "host"},
      {"http://[::1]:8080/v1", "::1"},
      {"http://host?q=a@b", "host"},
      {"localhost:1234/v1", std::nullopt},
      {"http://", std::nullopt},
      {"http://:80/", std::nullopt},
      {"http://[::1/x", std::nullopt},
      {"http://[]/", std::nullopt},
      {"ftp://x", "x"},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(host_aus_url(address), host) << address;
}

}  // namespace
}  // namespace zarvo::core
