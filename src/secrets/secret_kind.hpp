#pragma once
// The five secrets that never go into the settings file, and where the
// credential store keeps them.

#include <array>
#include <cstdint>
#include <string_view>

namespace zarvo::secrets {

enum class SecretKind : std::uint8_t {
  discord_client_secret,
  discord_tokens,
  gemini_api_key,
  openrouter_api_key,
  openai_api_key,
};

inline constexpr std::array kAllSecretKinds = {
    SecretKind::discord_client_secret, SecretKind::discord_tokens, SecretKind::gemini_api_key,
    SecretKind::openrouter_api_key,    SecretKind::openai_api_key,
};

// The credential-store service every entry lives under.
inline constexpr std::string_view kServiceName = "Zarvo Dedev";
// Services of earlier releases whose entries move over once at start.
inline constexpr std::array<std::string_view, 1> kOldServiceNames = {"Tavrix"};

// The entry's name under the service.
std::string_view entry_name(SecretKind kind);
// German label that begins the kind's error texts.
std::string_view label(SecretKind kind);

}  // namespace zarvo::secrets
