#pragma once
// The operating system's credential store: one secret text per (service,
// entry name). Reading distinguishes "no such entry" from a failure.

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

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual StoreResult<std::string> read(std::string_view service, std::string_view entry) = 0;
  // Replaces any earlier secret of the entry.
  virtual std::optional<StoreError> write(std::string_view service, std::string_view entry,
                                          std::string_view secret) = 0;
  virtual StoreResult<std::monostate> remove(std::string_view service, std::string_view entry) = 0;
};

}  // namespace zarvo::platform
