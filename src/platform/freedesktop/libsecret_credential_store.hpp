#pragma once
// The credential store on the desktop's Secret Service (gnome-keyring,
// KWallet) over D-Bus. Secrets go into the default collection; there is no
// plain-file fallback, so a desktop without a secret service keeps no
// secrets.

#include "platform/credential_store.hpp"

namespace zarvo::platform {

class LibsecretCredentialStore final : public CredentialStore {
 public:
  std::expected<CredentialEntry, StoreError> open(std::string_view service, std::string_view entry) override;
  StoreResult<std::string> read(std::string_view service, std::string_view entry) override;
  std::optional<StoreError> write(std::string_view service, std::string_view entry, std::string_view secret) override;
  StoreResult<std::monostate> remove(std::string_view service, std::string_view entry) override;
};

}  // namespace zarvo::platform
