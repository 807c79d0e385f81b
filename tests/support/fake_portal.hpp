#pragma once
// A desktop portal of the test's own (org.freedesktop.portal.Desktop) on
// the session bus, as xdg-desktop-portal offers it to a program: the
// GlobalShortcuts and RemoteDesktop interfaces with their request pattern
// (every call returns a request object, whose Response signal follows the
// reply) and their sessions. The test presses the bound shortcuts and reads
// what the program bound and typed. It serves from a thread of its own.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/glib_owner.hpp"
#include "support/bus_service.hpp"

namespace zarvo::testing {

class FakePortal {
 public:
  struct Shortcut {
    std::string id;
    std::string description;
    std::string preferred_trigger;
    bool operator==(const Shortcut&) const = default;
  };
  struct Keysym {
    std::int32_t keysym;
    bool pressed;
    bool operator==(const Keysym&) const = default;
  };
  struct Offer {
    bool global_shortcuts;
    bool remote_desktop;
  };

  FakePortal();
  explicit FakePortal(Offer offer);
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  // Owns the portal's name; the reason when it does not.
  bool ready() const { return bus_.ready(); }
  const std::string& failure() const { return bus_.failure(); }

  // GlobalShortcuts: the shortcuts of each BindShortcuts, in order; the
  // sessions closed so far.
  std::vector<std::vector<Shortcut>> bindings() const;
  std::size_t closed_sessions() const;
  // Waits until `count` BindShortcuts came.
  bool wait_for_bindings(std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(10)) const;
  // The next BindShortcuts is answered with `code`: 1 as when the user
  // says no, 2 as when the portal fails otherwise.
  void refuse_next_bind(std::uint32_t code = 1);
  // The next BindShortcuts says yes and binds nothing, as Plasma 5.27
  // answers a program it cannot name.
  void bind_nothing_next();
  // Activated or Deactivated of `id` in the newest session.
  void press(const std::string& id, bool active);

  // RemoteDesktop: the options of each SelectDevices, how many Start calls
  // had to ask the user (no valid restore token), and every keysym sent.
  struct Selection {
    std::uint32_t types = 0;
    std::uint32_t persist_mode = 0;
    std::string restore_token;
  };
  std::vector<Selection> selections() const;
  std::size_t permission_dialogs() const;
  std::vector<Keysym> keysyms() const;
  bool wait_for_keysyms(std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(10)) const;

 private:
  struct Session {
    std::string interface;
    std::vector<Shortcut> shortcuts;
    bool started = false;
    bool closed = false;
  };

  bool register_portal(GDBusConnection* connection, GError** error);
  void answer(const char* sender, const std::string& token, std::uint32_t code, GVariant* results);
  std::string new_session(const char* sender, GVariant* options, const char* interface);
  void on_global_shortcuts(const char* sender, const char* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation);
  void on_remote_desktop(const char* sender, const char* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation);
  static void on_method(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                               const gchar* property, GError**, gpointer self);

  Offer offer_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  platform::GlibPtr<GDBusNodeInfo> session_node_;
  std::map<std::string, Session> sessions_;
  std::string newest_shortcut_session_;
  std::vector<std::vector<Shortcut>> bindings_;
  std::uint32_t refuse_bind_ = 0;
  bool bind_nothing_ = false;
  std::vector<Selection> selections_;
  std::vector<std::string> issued_tokens_;
  std::size_t tokens_issued_ = 0;
  std::size_t permission_dialogs_ = 0;
  std::vector<Keysym> keysyms_;
  // Last: it serves the members above, and ends before they do.
  BusService bus_;
};

}  // namespace zarvo::testing
