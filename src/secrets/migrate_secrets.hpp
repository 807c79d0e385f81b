#pragma once
// Start-up: secrets of the program's former service names move to the
// current one, where the current one lacks them.

#include "platform/credential_store.hpp"

namespace zarvo::secrets {

// Never fails: a secret that cannot move stays where it is and is tried
// again at the next start.
void migrate_secrets(platform::CredentialStore& store);

}  // namespace zarvo::secrets
