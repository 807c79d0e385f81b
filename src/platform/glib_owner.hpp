#pragma once
// Owners of what GLib and the libraries on it hand out: each releases its
// reference or memory with the library's own call when it goes, so no path
// out of a function (an early return, a failed call) leaks or frees twice.
//
// - `GObjectPtr<T>`: any GObject (connections, settings, pixbufs, …).
// - `GlibPtr<T>`: the plain GLib types, each with its own free function:
//   GVariant, strings (`char`), string arrays (`char*`), GBytes, …
// - `WeakObject<T>`: a weak reference that gives the object while it lives.
// - `GlibError`: the error a call reports through its GError** parameter.
//
// Only for references the caller owns ("transfer full"). A floating GVariant
// handed straight into a call that sinks it needs no owner.

#include <gio/gio.h>

#include <memory>
#include <string>

namespace zarvo::platform {

// Calls `release` on what an owner holds when the owner goes.
template <auto release>
struct ReleaseWith {
  template <class T>
  void operator()(T* held) const {
    release(held);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, ReleaseWith<&g_object_unref>>;

// A reference of its own to an object someone else holds.
template <class T>
GObjectPtr<T> ref_of(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

// Each plain GLib type with the call that lets it go.
template <class T>
struct GlibFree;
template <>
struct GlibFree<GVariant> : ReleaseWith<&g_variant_unref> {};
template <>
struct GlibFree<char> : ReleaseWith<&g_free> {};
template <>
struct GlibFree<char*> : ReleaseWith<&g_strfreev> {};
template <>
struct GlibFree<GError> : ReleaseWith<&g_error_free> {};
template <>
struct GlibFree<GBytes> : ReleaseWith<&g_bytes_unref> {};
template <>
struct GlibFree<GHashTable> : ReleaseWith<&g_hash_table_unref> {};
template <>
struct GlibFree<GSource> : ReleaseWith<&g_source_unref> {};
template <>
struct GlibFree<GMainContext> : ReleaseWith<&g_main_context_unref> {};
template <>
struct GlibFree<GMainLoop> : ReleaseWith<&g_main_loop_unref> {};
template <>
struct GlibFree<GKeyFile> : ReleaseWith<&g_key_file_free> {};
template <>
struct GlibFree<GSettingsSchema> : ReleaseWith<&g_settings_schema_unref> {};
template <>
struct GlibFree<GDBusNodeInfo> : ReleaseWith<&g_dbus_node_info_unref> {};
template <class T>
using GlibPtr = std::unique_ptr<T, GlibFree<T>>;
using VariantPtr = GlibPtr<GVariant>;

// A weak reference: the object while it lives, else nothing.
template <class T>
class WeakObject {
 public:
  explicit WeakObject(T* object) { g_weak_ref_init(&ref_, object); }
  ~WeakObject() { g_weak_ref_clear(&ref_); }
  WeakObject(const WeakObject&) = delete;
  WeakObject& operator=(const WeakObject&) = delete;

  // A reference of its own while the object lives; empty once it is gone.
  GObjectPtr<T> get() const { return GObjectPtr<T>(static_cast<T*>(g_weak_ref_get(&ref_))); }

 private:
  mutable GWeakRef ref_;
};

// Hand `out()` to the call; afterwards the error, if any, is owned here. A
// second `out()` drops the error of the call before.
class GlibError {
 public:
  GlibError() = default;
  GlibError(const GlibError&) = delete;
  GlibError& operator=(const GlibError&) = delete;
  ~GlibError() { clear(); }

  GError** out() {
    clear();
    return &error_;
  }
  explicit operator bool() const { return error_ != nullptr; }
  GError* get() const { return error_; }
  // The error's text, for a log or an error of ours; a call that failed
  // without saying why gets "unbekannter Fehler".
  std::string message() const { return error_ != nullptr ? error_->message : "unbekannter Fehler"; }
  bool matches(GQuark domain, int code) const { return g_error_matches(error_, domain, code); }

 private:
  void clear() { g_clear_error(&error_); }

  GError* error_ = nullptr;
};

}  // namespace zarvo::platform
