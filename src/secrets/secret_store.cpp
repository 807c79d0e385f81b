/*
 * Reads, writes and removes single secrets, each call opening its entry anew under the current
 * service. Store errors become one AppError form through store_failure, while a missing entry is
 * an ordinary result and no error. The pool variant wraps the plain read in a job for the keyring
 * queue.
 */
#include "secrets/secret_store.hpp"

#include <variant>

#include "base/log.hpp"
#include "base/result.hpp"
#include "secrets/keyring_queue.hpp"

namespace zarvo::secrets {
namespace {

// Joins label, what went wrong and the store's description, as in "Der Gemini-API-Schlüssel liess
// sich nicht lesen: " followed by the description.
AppError store_failure(SecretKind kind, std::string_view what, const platform::StoreError& error) {
  std::string text(label(kind));
  text += ' ';
  text += what;
  text += ": ";
  text += error.description;
  return AppError::internal(std::move(text));
}

}  // namespace

Result<platform::CredentialEntry> open_secret_entry(platform::CredentialStore& store, SecretKind kind) {
  auto entry = store.open(kServiceName, entry_name(kind));
  if (!entry) return fail(store_failure(kind, "ist nicht erreichbar", entry.error()));
  return std::move(*entry);
}

Result<std::optional<std::string>> read_secret(platform::CredentialStore& store, SecretKind kind) {
  auto entry = open_secret_entry(store, kind);
  TRY(entry);
  auto answer = entry->read();
  // Kept apart from a failed read, because migrate_secrets moves an old secret only on a definite
  // "no such entry".
  if (std::holds_alternative<platform::EntryMissing>(answer)) return std::nullopt;
  if (const auto* error = std::get_if<platform::StoreError>(&answer)) {
    return fail(store_failure(kind, "liess sich nicht lesen", *error));
  }
  // Both other outcomes have returned above; std::get would throw if the answer held anything but
  // the text.
  return std::get<std::string>(std::move(answer));
}

Result<void> store_secret(platform::CredentialStore& store, SecretKind kind, std::string_view secret) {
  if (secret.empty()) return delete_secret(store, kind);
  auto entry = open_secret_entry(store, kind);
  TRY(entry);
  // A value returned by write is the error; an empty result means the secret was stored.
  if (auto error = entry->write(secret)) return fail(store_failure(kind, "liess sich nicht ablegen", *error));
  log::info(kSecretsLogTarget, "Geheimnis abgelegt", {{"eintrag", entry_name(kind)}});
  return {};
}

Result<void> delete_secret(platform::CredentialStore& store, SecretKind kind) {
  auto entry = open_secret_entry(store, kind);
  TRY(entry);
  auto answer = entry->remove();
  // Returns before the log line, which therefore appears only when an entry was really removed.
  if (std::holds_alternative<platform::EntryMissing>(answer)) return {};
  if (const auto* error = std::get_if<platform::StoreError>(&answer)) {
    return fail(store_failure(kind, "liess sich nicht entfernen", *error));
  }
  log::info(kSecretsLogTarget, "Geheimnis entfernt", {{"eintrag", entry_name(kind)}});
  return {};
}

asio::awaitable<Result<std::optional<std::string>>> read_secret_on_pool(
    std::shared_ptr<platform::CredentialStore> store, SecretKind kind) {
  // The job owns the store pointer and a copy of the kind, so it refers to nothing in this
  // coroutine's frame.
  auto read = [store = std::move(store), kind] { return read_secret(*store, kind); };
  co_return co_await ask_keyring(std::move(read));
}

}  // namespace zarvo::secrets
