#pragma once
// Discord's OAuth2 tokens: the exchange with the token endpoint (the code
// of an approval once, the refresh token when the end comes near), and the
// stored record in the credential store. Token texts never reach a log
// line or an error text.

#include <asio.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "base/result.hpp"
#include "platform/credential_store.hpp"

namespace zarvo::discord {

// Discord's own endpoint; tests point the service at a loopback server.
inline constexpr std::string_view kTokenEndpoint = "https://discord.com/api/oauth2/token";
inline constexpr std::string_view kRedirectUri = "http://localhost";

struct Tokens {
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_at = 0;  // whole seconds since 1970-01-01 UTC

  bool operator==(const Tokens&) const = default;
};

using FormField = std::pair<std::string, std::string>;

// One token request with the fields in their order.
asio::awaitable<Result<Tokens>> request_tokens(std::string endpoint, std::vector<FormField> fields, const Clock& clock);

// Compact JSON: access_token, refresh_token, expires_at.
std::string tokens_json(const Tokens& tokens);
// The rules of the token endpoint's answer: the three fields required,
// other keys ignored; also an array of the three values.
Result<Tokens> parse_tokens(std::string_view text);

// None when nothing is stored; stored tokens that cannot be read are logged,
// deleted and count as none.
Result<std::optional<Tokens>> load_tokens(platform::CredentialStore& store);
Result<void> store_tokens(platform::CredentialStore& store, const Tokens& tokens);

std::uint64_t unix_seconds(const Clock& clock);

}  // namespace zarvo::discord
