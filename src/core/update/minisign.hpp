#pragma once
// Verification of minisign signatures: Ed25519 over the file ("Ed") or
// over its BLAKE2b-512 hash ("ED", the prehashed form), and the global
// signature over the signature and the trusted comment, so that a changed
// comment is caught as well.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace zarvo::core::update {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

// Failures are update errors whose detail says why, for the log.

// The text of a public-key file (comment line and key line), or the key
// line alone.
Result<MinisignKey> parse_public_key(std::string_view text);

// `signature_text`: the four lines of a signature file. Succeeds only when
// the key id matches, the file's signature is valid and the global
// signature over signature and trusted comment is valid.
Result<void> verify_minisign(std::string_view data, std::string_view signature_text, const MinisignKey& key);

}  // namespace zarvo::core::update
