#include "platform/freedesktop/libsecret_credential_store.hpp"

#include <libsecret/secret.h>

#include <memory>

#include "base/thread_role.hpp"

namespace zarvo::platform {
namespace {

// Every call waits for the secret service, a locked keyring for its unlock.
constexpr std::string_view kWaitName = "Schlüsselbund";

// Items are found by these two attributes (plus the schema name, which
// libsecret adds), so entries of other programs never match.
const SecretSchema* entry_schema() {
  static const SecretSchema schema = [] {
    SecretSchema built{};
    built.name = "de.zarvo.voice.Secret";
    built.flags = SECRET_SCHEMA_NONE;
    built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    built.attributes[1] = {"entry", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return built;
  }();
  return &schema;
}

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ServiceUnref {
  void operator()(SecretService* service) const { g_object_unref(service); }
};

// Owns the error a libsecret call reports through its out-parameter.
class CallError {
 public:
  CallError() = default;
  CallError(const CallError&) = delete;
  CallError& operator=(const CallError&) = delete;
  ~CallError() {
    if (error_ != nullptr) g_error_free(error_);
  }
  GError** out() { return &error_; }
  bool failed() const { return error_ != nullptr; }
  StoreError store_error() const { return StoreError{error_->message}; }

 private:
  GError* error_ = nullptr;
};

// The strings must outlive the table: it only points at them.
class EntryAttributes {
 public:
  EntryAttributes(std::string_view service, std::string_view entry)
      : service_(service), entry_(entry), table_(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table_.get(), const_cast<char*>("service"), service_.data());
    g_hash_table_insert(table_.get(), const_cast<char*>("entry"), entry_.data());
  }
  GHashTable* table() const { return table_.get(); }
  std::string label() const { return service_ + ": " + entry_; }

 private:
  std::string service_;
  std::string entry_;
  std::unique_ptr<GHashTable, HashTableUnref> table_;
};

}  // namespace

std::expected<CredentialEntry, StoreError> LibsecretCredentialStore::open(std::string_view service,
                                                                          std::string_view entry) {
  check_blocking_allowed(kWaitName);
  CallError error;
  std::unique_ptr<SecretService, ServiceUnref> proxy(
      secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
  if (error.failed()) return std::unexpected(error.store_error());
  return CredentialEntry(*this, std::string(service), std::string(entry));
}

StoreResult<std::string> LibsecretCredentialStore::read(std::string_view service, std::string_view entry) {
  check_blocking_allowed(kWaitName);
  const EntryAttributes attributes(service, entry);
  CallError error;
  std::unique_ptr<SecretValue, ValueUnref> value(
      secret_service_lookup_sync(nullptr, entry_schema(), attributes.table(), nullptr, error.out()));
  if (error.failed()) return error.store_error();
  if (!value) return EntryMissing{};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return std::string(bytes, length);
}

std::optional<StoreError> LibsecretCredentialStore::write(std::string_view service, std::string_view entry,
                                                          std::string_view secret) {
  check_blocking_allowed(kWaitName);
  const EntryAttributes attributes(service, entry);
  std::unique_ptr<SecretValue, ValueUnref> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  CallError error;
  secret_service_store_sync(nullptr, entry_schema(), attributes.table(), SECRET_COLLECTION_DEFAULT,
                            attributes.label().c_str(), value.get(), nullptr, error.out());
  if (error.failed()) return error.store_error();
  return std::nullopt;
}

StoreResult<std::monostate> LibsecretCredentialStore::remove(std::string_view service, std::string_view entry) {
  check_blocking_allowed(kWaitName);
  const EntryAttributes attributes(service, entry);
  CallError error;
  const bool removed =
      secret_service_clear_sync(nullptr, entry_schema(), attributes.table(), nullptr, error.out()) != FALSE;
  if (error.failed()) return error.store_error();
  if (!removed) return EntryMissing{};
  return std::monostate{};
}

}  // namespace zarvo::platform
