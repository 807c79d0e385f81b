#pragma once
// The operating system's credential store: one secret text per (service,
// entry name). Reading distinguishes "no such entry" from a failure.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zarvo::platform {

// A store failure with the store's own description.
struct StoreError {
  std::string description;
};

// Absent value: the store reports that no such entry exists.
struct EntryMissing {};

template <class T>
using StoreResult = std::variant<T, EntryMissing, StoreError>;

class CredentialEntry;

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Reaches the store for one entry; fails when the store itself cannot be
  // reached. The handle serves one operation and is then dropped.
  virtual std::expected<CredentialEntry, StoreError> open(std::string_view service, std::string_view entry) = 0;
  virtual StoreResult<std::string> read(std::string_view service, std::string_view entry) = 0;
  // Replaces any earlier secret of the entry.
  virtual std::optional<StoreError> write(std::string_view service, std::string_view entry,
                                          std::string_view secret) = 0;
  virtual StoreResult<std::monostate> remove(std::string_view service, std::string_view entry) = 0;
};

// An opened entry: the pair (service, entry name) on a store that answered.
// It must not outlive its store.
class CredentialEntry {
 public:
  CredentialEntry(CredentialStore& store, std::string service, std::string entry)
      : store_(&store), service_(std::move(service)), entry_(std::move(entry)) {}

  StoreResult<std::string> read() const { return store_->read(service_, entry_); }
  std::optional<StoreError> write(std::string_view secret) const { return store_->write(service_, entry_, secret); }
  StoreResult<std::monostate> remove() const { return store_->remove(service_, entry_); }

  const std::string& service() const { return service_; }
  const std::string& entry() const { return entry_; }

 private:
  CredentialStore* store_;
  std::string service_;
  std::string entry_;
};

}  // namespace zarvo::platform
