#include "secrets/migrate_secrets.hpp"

#include <cstdint>
#include <variant>

#include "base/log.hpp"
#include "secrets/secret_store.hpp"

namespace zarvo::secrets {
namespace {

// Only a definite "no such entry" under the current service lets an old
// secret in: when the current entry cannot be read it may well exist, and
// moving would overwrite it.
bool current_service_lacks(platform::CredentialStore& store, SecretKind kind) {
  auto current = read_secret(store, kind);
  return current.has_value() && !current->has_value();
}

bool move_from(platform::CredentialStore& store, std::string_view old_service, SecretKind kind) {
  if (!current_service_lacks(store, kind)) return false;
  auto old_entry = store.open(old_service, entry_name(kind));
  if (!old_entry) return false;
  auto old_secret = old_entry->read();
  const auto* secret = std::get_if<std::string>(&old_secret);
  if (secret == nullptr) return false;
  if (!store_secret(store, kind, *secret)) return false;
  // The copy is safe under the current service; a leftover old entry is
  // harmless because the current one now wins.
  (void)old_entry->remove();
  log::info(kSecretsLogTarget, "Geheimnis umgezogen", {{"eintrag", entry_name(kind)}, {"von", old_service}});
  return true;
}

}  // namespace

void migrate_secrets(platform::CredentialStore& store) {
  std::uint32_t moved = 0;
  for (const auto old_service : kOldServiceNames) {
    for (const auto kind : kAllSecretKinds) {
      if (move_from(store, old_service, kind)) ++moved;
    }
  }
  if (moved > 0) log::info(kLibLogTarget, "Geheimnisse umgezogen", {{"anzahl", moved}});
}

}  // namespace zarvo::secrets
