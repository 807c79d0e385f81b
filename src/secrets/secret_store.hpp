#pragma once
// Reading, storing and deleting the program's secrets in the credential
// store. Secret values never reach a log line or an error text.

#include <asio.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "platform/credential_store.hpp"
#include "secrets/secret_kind.hpp"

namespace zarvo::secrets {

// Every failure below is `internal`, its text the kind's label and the
// store's own description.
Result<platform::CredentialEntry> open_secret_entry(platform::CredentialStore& store, SecretKind kind);
// None when the store has no such entry.
Result<std::optional<std::string>> read_secret(platform::CredentialStore& store, SecretKind kind);
// An empty text deletes the entry: an empty secret is never stored.
Result<void> store_secret(platform::CredentialStore& store, SecretKind kind, std::string_view secret);
// A missing entry counts as deleted.
Result<void> delete_secret(platform::CredentialStore& store, SecretKind kind);

// read_secret in the keyring queue, for tasks: a locked keyring waits for
// the user's unlock, and no runtime thread may wait with it. The job holds
// the store until it ends, also when its caller gave up.
asio::awaitable<Result<std::optional<std::string>>> read_secret_on_pool(
    std::shared_ptr<platform::CredentialStore> store, SecretKind kind);

}  // namespace zarvo::secrets
