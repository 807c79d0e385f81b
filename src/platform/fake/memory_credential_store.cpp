/*
 * Keeps secrets in a map by service and entry, and can act as a locked keyring or fail on demand.
 * Store operations pass through `enter`, which blocks while the keyring is locked, then look for a
 * scripted failure before they touch the secrets. The functions that set up or inspect the store
 * take the mutex directly, so a test can use them while store calls are blocked.
 */
#include "platform/fake/memory_credential_store.hpp"

#include "base/thread_role.hpp"

namespace zarvo::platform {
namespace {

// The pair keeps both parts apart: ("ab", "c") and ("a", "bc") are different keys, which joined
// strings would not be.
std::pair<std::string, std::string> key_of(std::string_view service, std::string_view entry) {
  return {std::string(service), std::string(entry)};
}

}  // namespace

// Expects `mutex_` to be held. Failures are stored per operation and key, so a failing read leaves
// writes to the same entry working; one stays until `clear_failures`.
std::optional<StoreError> MemoryCredentialStore::scripted_failure(Operation operation, const Key& key) const {
  auto found = failures_.find({operation, key});
  if (found == failures_.end()) return std::nullopt;
  return StoreError{found->second};
}

// Returns the held lock, so the caller's operation runs to its end before the keyring can be
// locked or another call gets in.
std::unique_lock<std::mutex> MemoryCredentialStore::enter() {
  // Comes before the mutex is taken, so it happens whether or not the keyring is locked.
  check_blocking_allowed("Schlüsselbund");
  std::unique_lock lock(mutex_);
  ++waiting_;
  // Waiting releases the mutex, which lets `unlock_keyring` and `waiting_calls` in. The counter
  // around it changes only under the lock, so a test can poll until a call has really arrived
  // here.
  unlocked_.wait(lock, [this] { return !locked_; });
  --waiting_;
  return lock;
}

void MemoryCredentialStore::lock_keyring() {
  std::lock_guard lock(mutex_);
  locked_ = true;
}

void MemoryCredentialStore::unlock_keyring() {
  {
    std::lock_guard lock(mutex_);
    locked_ = false;
  }
  // Wakes all waiters, since several calls may be blocked at once.
  unlocked_.notify_all();
}

std::size_t MemoryCredentialStore::waiting_calls() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

std::expected<CredentialEntry, StoreError> MemoryCredentialStore::open(std::string_view service,
                                                                       std::string_view entry) {
  const auto lock = enter();
  if (auto failure = scripted_failure(Operation::open, key_of(service, entry))) return std::unexpected(*failure);
  // Does not look for a secret, so an entry that was never written opens as well.
  return CredentialEntry(*this, std::string(service), std::string(entry));
}

StoreResult<std::string> MemoryCredentialStore::read(std::string_view service, std::string_view entry) {
  const auto lock = enter();
  const auto key = key_of(service, entry);
  // Checked before the lookup, so a scripted failure shows even where the entry is missing.
  if (auto failure = scripted_failure(Operation::read, key)) return *failure;
  auto found = secrets_.find(key);
  if (found == secrets_.end()) return EntryMissing{};
  return found->second;
}

std::optional<StoreError> MemoryCredentialStore::write(std::string_view service, std::string_view entry,
                                                       std::string_view secret) {
  const auto lock = enter();
  const auto key = key_of(service, entry);
  if (auto failure = scripted_failure(Operation::write, key)) return failure;
  // Creates the entry or overwrites its secret.
  secrets_[key] = std::string(secret);
  return std::nullopt;
}

StoreResult<std::monostate> MemoryCredentialStore::remove(std::string_view service, std::string_view entry) {
  const auto lock = enter();
  const auto key = key_of(service, entry);
  if (auto failure = scripted_failure(Operation::remove, key)) return *failure;
  // `erase` returns the number removed, so removing the same entry twice reports it missing the
  // second time.
  if (secrets_.erase(key) == 0) return EntryMissing{};
  return std::monostate{};
}

void MemoryCredentialStore::fail(Operation operation, std::string_view service, std::string_view entry,
                                 std::string description) {
  std::lock_guard lock(mutex_);
  // Setting the same operation and key again replaces the description.
  failures_[{operation, key_of(service, entry)}] = std::move(description);
}

void MemoryCredentialStore::clear_failures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

// Stores directly, passing by both the keyring lock and scripted failures.
void MemoryCredentialStore::put(std::string_view service, std::string_view entry, std::string secret) {
  std::lock_guard lock(mutex_);
  secrets_[key_of(service, entry)] = std::move(secret);
}

std::optional<std::string> MemoryCredentialStore::secret(std::string_view service, std::string_view entry) const {
  std::lock_guard lock(mutex_);
  auto found = secrets_.find(key_of(service, entry));
  if (found == secrets_.end()) return std::nullopt;
  return found->second;
}

}  // namespace zarvo::platform
