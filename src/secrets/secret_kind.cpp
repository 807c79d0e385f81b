/*
 * Gives each kind of secret its entry name and its label from one table indexed by the enum's
 * value.
 */
#include "secrets/secret_kind.hpp"

#include <cstddef>

namespace zarvo::secrets {
namespace {

struct KindNames {
  std::string_view entry_name;
  std::string_view label;
};

// Rows must keep the order of SecretKind: gemini_api_key has the value 2 and takes the third row.
// A swapped row would lead to another secret's entry.
constexpr std::array<KindNames, kAllSecretKinds.size()> kNames = {{
    {"discord-client-secret", "Der Discord-Client-Schlüssel"},
    {"discord-tokens", "Die Discord-Anmeldung"},
    {"gemini-api-key", "Der Gemini-API-Schlüssel"},
    {"openrouter-api-key", "Der OpenRouter-API-Schlüssel"},
    {"openai-api-key", "Der Schlüssel des eigenen Dienstes"},
}};

const KindNames& names(SecretKind kind) { return kNames.at(static_cast<std::size_t>(kind)); }

}  // namespace

std::string_view entry_name(SecretKind kind) { return names(kind).entry_name; }
std::string_view label(SecretKind kind) { return names(kind).label; }

}  // namespace zarvo::secrets
