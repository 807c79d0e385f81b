/*
 * Plays the desktop portal's GlobalShortcuts and RemoteDesktop interfaces over D-Bus. GLib hands
 * calls to on_method(), which sorts them by interface; apart from key events and Close, a call is
 * first answered with a request path, and its result follows as a Response signal on that path.
 * Sessions, bindings, selections and key events are kept under mutex_, and tests read copies of
 * them or wait on changed_. For remote desktop the order matters: Start goes by the latest
 * SelectDevices, and key events count only in a session that is started and not closed.
 */
#include "support/fake_portal.hpp"

#include <algorithm>
#include <utility>

namespace zarvo::testing {
namespace {

// Both the object that clients call and the prefix of the request and session paths.
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";

// register_portal() picks the interfaces by position, so their order here matters. GLib checks
// calls against these signatures before on_method() runs, which is why the handlers unpack
// arguments without checking types and need no branch for unknown methods.
constexpr const char* kPortalXml = R"xml(<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="ShortcutsChanged"><arg type="o"/><arg type="a(sa{sv})"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.RemoteDesktop">
    <method name="CreateSession">
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="SelectDevices">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="Start">
      <arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="NotifyKeyboardKeysym">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="in"/>
    </method>
    <property name="AvailableDeviceTypes" type="u" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";

// new_session() registers one object of this kind for each session path.
constexpr const char* kSessionXml = R"(<node>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed"><arg type="a{sv}"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

// The part of a caller's unique name that the portal puts in its paths.
std::string path_name(const char* sender) {
  // ":1.42" becomes "1_42". Clients work out the same name to subscribe to a Response before they
  // make the call, so the rule has to match theirs.
  std::string name = sender;
  if (!name.empty() && name.front() == ':') name.erase(0, 1);
  std::ranges::replace(name, '.', '_');
  return name;
}

std::string option_text(GVariant* options, const char* key) {
  const char* text = nullptr;
  // "&s" only borrows the text from options, and the return copies it. A missing key, or a value
  // that is not a string, gives an empty string, so callers cannot tell these from an empty value.
  return g_variant_lookup(options, key, "&s", &text) ? text : "";
}

// The element type has to be named because there is no entry to infer it from. The result is a
// floating reference, taken over by the g_variant_new() it is passed to.
GVariant* empty_dictionary() { return g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0); }

GVariant* shortcut_list(const std::vector<FakePortal::Shortcut>& shortcuts) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
  for (const auto& shortcut : shortcuts) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(shortcut.description.c_str()));
    // The trigger the client asked for is reported back as the one granted.
    g_variant_builder_add(&properties, "{sv}", "trigger_description",
                          g_variant_new_string(shortcut.preferred_trigger.c_str()));
    // The "a{sv}" in the format takes the builder's address and ends it, so properties needs no
    // g_variant_builder_end() of its own.
    g_variant_builder_add(&list, "(sa{sv})", shortcut.id.c_str(), &properties);
  }
  return g_variant_builder_end(&list);
}

}  // namespace

FakePortal::FakePortal() : FakePortal(Offer{true, true}) {}

FakePortal::FakePortal(Offer offer)
    : offer_(offer), bus_("org.freedesktop.portal.Desktop", [this](GDBusConnection* connection, GError** error) {
        return register_portal(connection, error);
      }) {}

// Returns false with error set when the XML does not parse or an object cannot be registered.
bool FakePortal::register_portal(GDBusConnection* connection, GError** error) {
  const platform::GlibPtr<GDBusNodeInfo> node(g_dbus_node_info_new_for_xml(kPortalXml, error));
  if (!node) return false;
  // Kept in a member, unlike node, because new_session() needs it for as long as sessions are
  // created.
  session_node_.reset(g_dbus_node_info_new_for_xml(kSessionXml, error));
  // Shared by both interfaces, which on_method() tells apart by name. There is no setter, as all
  // declared properties are read-only.
  static const GDBusInterfaceVTable vtable{&FakePortal::on_method, &FakePortal::on_property, nullptr, {}};
  bool registered = session_node_ != nullptr;
  // Stops at the first failure, so that a second call does not write over an error already set.
  for (int i = 0; registered && i < 2; ++i) {
    // Index 0 is GlobalShortcuts and 1 is RemoteDesktop, as in kPortalXml. One that is not offered
    // is simply absent from the object, and calls to it fail.
    const bool offered = i == 0 ? offer_.global_shortcuts : offer_.remote_desktop;
    if (offered) {
      registered =
          g_dbus_connection_register_object(connection, kPath, node->interfaces[i], &vtable, this, nullptr, error) != 0;
    }
  }
  return registered;
}

// The Response of a request, after its reply, to the caller alone.
void FakePortal::answer(const char* sender, const std::string& token, std::uint32_t code, GVariant* results) {
  // Has to be built exactly like the path returned in the method reply, or the client would wait
  // on another one. The floating results are taken over by the "@" in the format below.
  const std::string path = std::string(kPath) + "/request/" + path_name(sender) + "/" + token;
  (void)g_dbus_connection_emit_signal(bus_.connection(), sender, path.c_str(), "org.freedesktop.portal.Request",
                                      "Response", g_variant_new("(u@a{sv})", code, results), nullptr);
}

std::string FakePortal::new_session(const char* sender, GVariant* options, const char* interface) {
  // Caller ":1.42" with token "abc" gets ".../session/1_42/abc". The same caller and token give
  // the same path again, and the assignment below then resets that session's record.
  const std::string path =
      std::string(kPath) + "/session/" + path_name(sender) + "/" + option_text(options, "session_handle_token");
  static const GDBusInterfaceVTable vtable{&FakePortal::on_method, nullptr, nullptr, {}};
  (void)g_dbus_connection_register_object(bus_.connection(), path.c_str(), session_node_->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
  // Locks mutex_ itself, so callers must not hold it.
  std::lock_guard lock(mutex_);
  sessions_[path] = Session{interface, {}, false, false};
  return path;
}

void FakePortal::on_method(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer self) {
  // GLib calls a plain function; self is the FakePortal given at registration.
  auto* portal = static_cast<FakePortal*>(self);
  if (std::string_view(interface) == "org.freedesktop.portal.Session") {
    {
      std::lock_guard lock(portal->mutex_);
      // The object's path is the key in sessions_. The entry stays after closing, so that
      // closed_sessions() can count it and later key events are turned down. Close is the
      // interface's only method, so its name is not checked.
      portal->sessions_[path].closed = true;
    }
    portal->changed_.notify_all();
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (std::string_view(interface) == kShortcuts) {
    portal->on_global_shortcuts(sender, method, parameters, invocation);
  } else {
    portal->on_remote_desktop(sender, method, parameters, invocation);
  }
}

GVariant* FakePortal::on_property(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                                  const gchar* property, GError**, gpointer) {
  if (std::string_view(property) == "AvailableDeviceTypes") return g_variant_new_uint32(7);
  // What is left is "version", the only other property declared in either interface.
  return g_variant_new_uint32(std::string_view(interface) == kShortcuts ? 1 : 2);
}

void FakePortal::on_global_shortcuts(const char* sender, const char* method, GVariant* parameters,
                                     GDBusMethodInvocation* invocation) {
  const std::string_view name(method);
  // The options are the last argument of all three methods, whatever comes before them. The child
  // is a new reference, which owned_options releases.
  const platform::VariantPtr owned_options(g_variant_get_child_value(parameters, g_variant_n_children(parameters) - 1));
  GVariant* options = owned_options.get();
  const std::string token = option_text(options, "handle_token");
  const std::string request = std::string(kPath) + "/request/" + path_name(sender) + "/" + token;
  // The reply goes out before the Response, so the client knows the request path when the result
  // comes. It also uses up the invocation, which must not be touched afterwards.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
  if (name == "CreateSession") {
    const std::string session = new_session(sender, options, kShortcuts);
    {
      // Taken only now because new_session() locks the same mutex. press() sends its signals for
      // this session.
      std::lock_guard lock(mutex_);
      newest_shortcut_session_ = session;
    }
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
    answer(sender, token, 0, g_variant_builder_end(&results));
  } else if (name == "BindShortcuts") {
    const char* session = nullptr;
    GVariant* list = nullptr;
    // "&o" borrows from parameters, while "@" yields a reference that owned_list has to release.
    // The null pointers skip the window and the options.
    g_variant_get(parameters, "(&o@a(sa{sv})&s@a{sv})", &session, &list, nullptr, nullptr);
    const platform::VariantPtr owned_list(list);
    std::vector<Shortcut> shortcuts;
    GVariantIter iter;
    g_variant_iter_init(&iter, list);
    const char* id = nullptr;
    GVariant* properties = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
      // g_variant_iter_next() hands over a new reference in each round, so each one needs an owner
      // here.
      const platform::VariantPtr owned_properties(properties);
      shortcuts.push_back({id, option_text(properties, "description"), option_text(properties, "preferred_trigger")});
    }
    std::uint32_t refuse = 0;
    bool nothing = false;
    {
      std::lock_guard lock(mutex_);
      // Both settings are used up by this one bind, even if the refusal makes the other moot; the
      // next bind is ordinary again.
      refuse = std::exchange(refuse_bind_, 0U);
      nothing = std::exchange(bind_nothing_, false);
      // A refused bind leaves the session's earlier shortcuts as they were.
      if (refuse == 0) sessions_[session].shortcuts = shortcuts;
      // Refused binds are recorded too, so bindings() and wait_for_bindings() count attempts, not
      // successes.
      bindings_.push_back(shortcuts);
    }
    changed_.notify_all();
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    // A refusal carries its code and an empty dictionary, without a "shortcuts" entry.
    if (refuse == 0)
      g_variant_builder_add(&results, "{sv}", "shortcuts",
                            shortcut_list(nothing ? std::vector<Shortcut>{} : shortcuts));
    answer(sender, token, refuse, g_variant_builder_end(&results));
  } else {  // ListShortcuts
    const char* session = nullptr;
    g_variant_get(parameters, "(&o@a{sv})", &session, nullptr);
    std::vector<Shortcut> shortcuts;
    {
      std::lock_guard lock(mutex_);
      // A path without a record yields an empty list rather than an error.
      shortcuts = sessions_[session].shortcuts;
    }
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&results, "{sv}", "shortcuts", shortcut_list(shortcuts));
    answer(sender, token, 0, g_variant_builder_end(&results));
  }
}

void FakePortal::on_remote_desktop(const char* sender, const char* method, GVariant* parameters,
                                   GDBusMethodInvocation* invocation) {
  const std::string_view name(method);
  // Handled before the shared part because it has no Response: its reply is the result, and its
  // last argument is a number, not an options dictionary.
  if (name == "NotifyKeyboardKeysym") {
    const char* session = nullptr;
    gint32 keysym = 0;
    guint32 state = 0;
    g_variant_get(parameters, "(&o@a{sv}iu)", &session, nullptr, &keysym, &state);
    bool started = false;
    {
      std::lock_guard lock(mutex_);
      // Uses find() so that a key event for an unknown session leaves no record behind.
      const auto found = sessions_.find(session);
      started = found != sessions_.end() && found->second.started && !found->second.closed;
      // State 1 is stored as true and any other value as false. Refused events are not stored, so
      // wait_for_keysyms() does not count them.
      if (started) keysyms_.push_back({keysym, state == 1});
    }
    changed_.notify_all();
    if (started) {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                 "Session is not started");
    }
    return;
  }
  const platform::VariantPtr owned_options(g_variant_get_child_value(parameters, g_variant_n_children(parameters) - 1));
  GVariant* options = owned_options.get();
  const std::string token = option_text(options, "handle_token");
  const std::string request = std::string(kPath) + "/request/" + path_name(sender) + "/" + token;
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
  // Filled by the branches and sent once at the end; SelectDevices leaves it empty.
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  if (name == "CreateSession") {
    const std::string session = new_session(sender, options, kRemoteDesktop);
    g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
  } else if (name == "SelectDevices") {
    // A lookup that finds nothing leaves its target alone, so options not given keep the defaults
    // of Selection.
    Selection selection;
    (void)g_variant_lookup(options, "types", "u", &selection.types);
    (void)g_variant_lookup(options, "persist_mode", "u", &selection.persist_mode);
    selection.restore_token = option_text(options, "restore_token");
    std::lock_guard lock(mutex_);
    selections_.push_back(selection);
  } else {  // Start
    const char* session = nullptr;
    g_variant_get(parameters, "(&o&s@a{sv})", &session, nullptr, nullptr);
    std::string token_out;
    {
      std::lock_guard lock(mutex_);
      // Selections are kept in one list for all sessions, so Start takes the newest, whichever
      // session it was made for.
      const Selection selection = selections_.empty() ? Selection{} : selections_.back();
      // A token is good once, as the real portal hands out a new one each time.
      const auto known = std::ranges::find(issued_tokens_, selection.restore_token);
      // A first Start without a token counts a dialog and, with a persist_mode other than 0,
      // issues token 1. A second one with token 1 counts none, uses it up and issues token 2.
      // Offering token 1 again counts a dialog.
      if (selection.restore_token.empty() || known == issued_tokens_.end()) {
        ++permission_dialogs_;
      } else {
        issued_tokens_.erase(known);
      }
      sessions_[session].started = true;
      if (selection.persist_mode != 0) {
        token_out = "wiederherstellen-" + std::to_string(++tokens_issued_);
        issued_tokens_.push_back(token_out);
      }
    }
    g_variant_builder_add(&results, "{sv}", "devices", g_variant_new_uint32(1));
    // Without persistence the key is left out altogether, not sent empty.
    if (!token_out.empty()) {
      g_variant_builder_add(&results, "{sv}", "restore_token", g_variant_new_string(token_out.c_str()));
    }
  }
  // Serves CreateSession, SelectDevices and Start alike, with code 0 each time: only shortcut
  // binds can be refused.
  answer(sender, token, 0, g_variant_builder_end(&results));
}

std::vector<std::vector<FakePortal::Shortcut>> FakePortal::bindings() const {
  std::lock_guard lock(mutex_);
  return bindings_;
}

std::size_t FakePortal::closed_sessions() const {
  std::lock_guard lock(mutex_);
  // Counts sessions of both interfaces.
  return static_cast<std::size_t>(std::ranges::count_if(sessions_, [](const auto& s) { return s.second.closed; }));
}

bool FakePortal::wait_for_bindings(std::size_t count, std::chrono::milliseconds patience) const {
  std::unique_lock lock(mutex_);
  // Counts from the portal's start, so earlier binds satisfy it at once. The waiter can wake
  // before the Response is sent, as the handler notifies first.
  return changed_.wait_for(lock, patience, [&] { return bindings_.size() >= count; });
}

void FakePortal::bind_nothing_next() {
  std::lock_guard lock(mutex_);
  bind_nothing_ = true;
}

// Code 0 means no refusal, so it also takes back one that was set but not yet used.
void FakePortal::refuse_next_bind(std::uint32_t code) {
  std::lock_guard lock(mutex_);
  refuse_bind_ = code;
}

// Needs a shortcuts session to exist, since the signal carries the newest one's path. The id is
// not compared with the bound ones, so a test can also send one that was never bound.
void FakePortal::press(const std::string& id, bool active) {
  std::string session;
  {
    std::lock_guard lock(mutex_);
    // Copied out so that the signal is sent without holding the mutex.
    session = newest_shortcut_session_;
  }
  (void)g_dbus_connection_emit_signal(
      bus_.connection(), nullptr, kPath, kShortcuts, active ? "Activated" : "Deactivated",
      g_variant_new("(ost@a{sv})", session.c_str(), id.c_str(), static_cast<guint64>(0), empty_dictionary()), nullptr);
}

std::vector<FakePortal::Selection> FakePortal::selections() const {
  std::lock_guard lock(mutex_);
  return selections_;
}

std::size_t FakePortal::permission_dialogs() const {
  std::lock_guard lock(mutex_);
  return permission_dialogs_;
}

std::vector<FakePortal::Keysym> FakePortal::keysyms() const {
  std::lock_guard lock(mutex_);
  return keysyms_;
}

bool FakePortal::wait_for_keysyms(std::size_t count, std::chrono::milliseconds patience) const {
  std::unique_lock lock(mutex_);
  // Press and release are separate events, so one full keystroke counts as two.
  return changed_.wait_for(lock, patience, [&] { return keysyms_.size() >= count; });
}

}  // namespace zarvo::testing
