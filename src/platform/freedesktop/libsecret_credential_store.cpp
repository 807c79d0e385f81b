/*
 * Keeps secrets in the desktop's secret service through libsecret's blocking calls. Read, write
 * and remove build the same two-attribute table from service and entry, and together with the
 * schema it identifies the item. Each checks the GError before it looks at the result, because a
 * null or false result without an error means a missing entry and not a failure.
 */
#include "platform/freedesktop/libsecret_credential_store.hpp"

#include <libsecret/secret.h>

#include <memory>

#include "base/thread_role.hpp"
#include "platform/glib_owner.hpp"

namespace zarvo::platform {
namespace {

// Every call waits for the secret service, a locked keyring for its unlock.
constexpr std::string_view kWaitName = "Schlüsselbund";

// Items are found by these two attributes (plus the schema name, which
// libsecret adds), so entries of other programs never match.
const SecretSchema* entry_schema() {
  // Built once on first use and kept for the whole run. The value initialisation leaves the
  // remaining attributes empty, which ends the list.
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

// A secret's value is libsecret's own boxed type, not a GObject.
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

StoreError store_error(const GlibError& error) { return StoreError{error.message()}; }

// The strings must outlive the table: it only points at them.
class EntryAttributes {
 public:
  EntryAttributes(std::string_view service, std::string_view entry)
      : service_(service), entry_(entry), table_(g_hash_table_new(g_str_hash, g_str_equal)) {
    // The table has no free functions, so it releases neither keys nor values: the keys are
    // literals and the values belong to the members below.
    g_hash_table_insert(table_.get(), const_cast<char*>("service"), service_.data());
    g_hash_table_insert(table_.get(), const_cast<char*>("entry"), entry_.data());
  }
  GHashTable* table() const { return table_.get(); }
  std::string label() const { return service_ + ": " + entry_; }

 private:
  // Declared before the table, so the strings exist when it is filled and go after it.
  std::string service_;
  std::string entry_;
  GlibPtr<GHashTable> table_;
};

}  // namespace

std::expected<CredentialEntry, StoreError> LibsecretCredentialStore::open(std::string_view service,
                                                                          std::string_view entry) {
  check_blocking_allowed(kWaitName);
  GlibError error;
  // Only tests that the service can be reached and a session opened. It does not look for the
  // entry, so opening a missing one succeeds.
  const GObjectPtr<SecretService> proxy(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
  if (error) return std::unexpected(store_error(error));
  return CredentialEntry(*this, std::string(service), std::string(entry));
}

StoreResult<std::string> LibsecretCredentialStore::read(std::string_view service, std::string_view entry) {
  check_blocking_allowed(kWaitName);
  const EntryAttributes attributes(service, entry);
  GlibError error;
  std::unique_ptr<SecretValue, ValueUnref> value(
      secret_service_lookup_sync(nullptr, entry_schema(), attributes.table(), nullptr, error.out()));
  if (error) return store_error(error);
  if (!value) return EntryMissing{};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // Copied with its length before the value is released, so null bytes in the secret survive.
  return std::string(bytes, length);
}

std::optional<StoreError> LibsecretCredentialStore::write(std::string_view service, std::string_view entry,
                                                          std::string_view secret) {
  check_blocking_allowed(kWaitName);
  const EntryAttributes attributes(service, entry);
  // The length is passed because the view need not end in a null byte.
  std::unique_ptr<SecretValue, ValueUnref> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GlibError error;
  // A null service stands for libsecret's shared default one. Storing under attributes that
  // already exist updates that item.
  secret_service_store_sync(nullptr, entry_schema(), attributes.table(), SECRET_COLLECTION_DEFAULT,
                            attributes.label().c_str(), value.get(), nullptr, error.out());
  if (error) return store_error(error);
  return std::nullopt;
}

StoreResult<std::monostate> LibsecretCredentialStore::remove(std::string_view service, std::string_view entry) {
  check_blocking_allowed(kWaitName);
  const EntryAttributes attributes(service, entry);
  GlibError error;
  const bool removed =
      secret_service_clear_sync(nullptr, entry_schema(), attributes.table(), nullptr, error.out()) != FALSE;
  if (error) return store_error(error);
  if (!removed) return EntryMissing{};
  return std::monostate{};
}

}  // namespace zarvo::platform
