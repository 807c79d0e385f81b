#pragma once
// A credential store in memory for tests, with failures that a test scripts
// per entry and operation, and a lock that holds every call until it is
// lifted, as a keyring does while it waits for the user's unlock.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/credential_store.hpp"

namespace zarvo::platform {

class MemoryCredentialStore final : public CredentialStore {
 public:
  enum class Operation { open, read, write, remove };

  std::expected<CredentialEntry, StoreError> open(std::string_view service, std::string_view entry) override;
  StoreResult<std::string> read(std::string_view service, std::string_view entry) override;
  std::optional<StoreError> write(std::string_view service, std::string_view entry, std::string_view secret) override;
  StoreResult<std::monostate> remove(std::string_view service, std::string_view entry) override;

  // Every later `operation` on the entry fails with `description` until
  // the failures are cleared.
  void fail(Operation operation, std::string_view service, std::string_view entry, std::string description);
  void clear_failures();

  // From lock_keyring() until unlock_keyring() every call waits; a test
  // lifts the lock before the runtime ends, whose pool waits for the calls.
  void lock_keyring();
  void unlock_keyring();
  // The calls waiting for the lock right now.
  std::size_t waiting_calls() const;

  // Direct access to the contents, bypassing scripted failures and the lock.
  void put(std::string_view service, std::string_view entry, std::string secret);
  std::optional<std::string> secret(std::string_view service, std::string_view entry) const;

 private:
  using Key = std::pair<std::string, std::string>;
  std::optional<StoreError> scripted_failure(Operation operation, const Key& key) const;
  // Checks the calling thread, then waits while the keyring is locked.
  std::unique_lock<std::mutex> enter();

  mutable std::mutex mutex_;
  std::condition_variable unlocked_;
  bool locked_ = false;
  std::size_t waiting_ = 0;
  std::map<Key, std::string> secrets_;
  std::map<std::pair<Operation, Key>, std::string> failures_;
};

}  // namespace zarvo::platform
