#include "platform/freedesktop/atspi_windows.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/glib_owner.hpp"

namespace zarvo::platform {
namespace {

constexpr int kCallTimeoutMs = 2000;
// Asked just before text goes out: a program that does not answer in this
// time cannot show that its window still has the keyboard (a stopped or
// hung program also cannot say that it lost it).
constexpr int kStateTimeoutMs = 1000;
// AT-SPI's state ACTIVE: bit 1 of the first word of the state set.
constexpr guint32 kActiveBit = 1U << 1;

// The accessibility bus's address, from the session bus.
Result<std::string> bus_address() {
  GlibError error;
  const GObjectPtr<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!session) return fail(AppError::internal("Keine Sitzungsverbindung: " + error.message()));
  const VariantPtr answer(g_dbus_connection_call_sync(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                      "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, error.out()));
  if (!answer) return fail(AppError::internal("Kein Barrierefreiheits-Bus: " + error.message()));
  const char* address = nullptr;
  g_variant_get(answer.get(), "(&s)", &address);
  return std::string(address);
}

// The program file; for another user's process, whose file link is closed
// to this one, the program as it was started.
std::optional<std::string> image_of(std::uint32_t pid) {
  const std::string folder = "/proc/" + std::to_string(pid);
  std::error_code error;
  const auto path = std::filesystem::read_symlink(folder + "/exe", error);
  if (!error) return path.string();
  std::ifstream in(folder + "/cmdline", std::ios::binary);
  std::string first;
  if (!std::getline(in, first, '\0') || first.empty()) return std::nullopt;
  return first;
}

}  // namespace

// The thread that hears the activations; what it heard last, under the
// mutex.
struct AtspiWindows::Listener {
  GObjectPtr<GDBusConnection> bus;
  GlibPtr<GMainContext> context;
  std::atomic<bool> stopping{false};
  guint subscription = 0;
  guint departures = 0;
  std::thread thread;
  std::mutex mutex;
  std::optional<ForegroundFacts> active;
  // Where the active window's object lives on the bus.
  std::string active_sender;
  std::string active_path;

  ~Listener() {
    stopping = true;
    if (context) g_main_context_wakeup(context.get());
    if (thread.joinable()) thread.join();
    if (subscription != 0) g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
    if (departures != 0) g_dbus_connection_signal_unsubscribe(bus.get(), departures);
    if (bus) g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  }

  std::uint32_t process_of(const char* sender) const {
    const VariantPtr answer(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                        g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"),
                                                        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
    if (!answer) return 0;
    guint32 pid = 0;
    g_variant_get(answer.get(), "(u)", &pid);
    return pid;
  }

  void heard(const char* sender, const char* path, const char* member, GVariant* parameters) {
    const std::string_view event(member);
    const WindowId id = std::hash<std::string>{}(std::string(sender) + path);
    // A window closed while active says no farewell of its own.
    if (event == "Deactivate" || event == "Destroy") {
      std::lock_guard lock(mutex);
      if (active && active->window == id) active.reset();
      return;
    }
    if (event != "Activate") return;
    ForegroundFacts facts;
    facts.window = id;
    facts.owner_elevated = false;
    // (siiva{sv}): the window's name comes as the event's value.
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(siiva{sv})"))) {
      GVariant* value = nullptr;
      g_variant_get(parameters, "(&siiv@a{sv})", nullptr, nullptr, nullptr, &value, nullptr);
      const VariantPtr owned_value(value);
      if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        facts.title = g_variant_get_string(value, nullptr);
    }
    facts.process_id = process_of(sender);
    if (facts.process_id != 0) facts.image_path = image_of(facts.process_id);
    facts.own = facts.process_id == static_cast<std::uint32_t>(::getpid());
    log::debug(kDesktopLogTarget, "Fenster vorn laut Barrierefreiheits-Bus",
               {{"titel", facts.title}, {"prozess", facts.process_id}});
    std::lock_guard lock(mutex);
    active = std::move(facts);
    active_sender = sender;
    active_path = path;
  }

  // A program that left the bus (it ended) took its windows along.
  void left(const char* name) {
    std::lock_guard lock(mutex);
    if (active && active_sender == name) active.reset();
  }

  // Asks the window's program whether the window still counts as active.
  bool still_active(const std::string& sender, const std::string& path) const {
    const VariantPtr answer(g_dbus_connection_call_sync(
        bus.get(), sender.c_str(), path.c_str(), "org.a11y.atspi.Accessible", "GetState", nullptr,
        G_VARIANT_TYPE("(au)"), G_DBUS_CALL_FLAGS_NONE, kStateTimeoutMs, nullptr, nullptr));
    if (!answer) return false;
    GVariant* words = nullptr;
    g_variant_get(answer.get(), "(@au)", &words);
    const VariantPtr owned_words(words);
    gsize count = 0;
    const auto* bits = static_cast<const guint32*>(g_variant_get_fixed_array(words, &count, sizeof(guint32)));
    return count > 0 && (bits[0] & kActiveBit) != 0;
  }

  // Programs send their window events only while someone listens for them.
  void register_listener() const {
    for (const char* event : {"window:activate", "window:deactivate", "window:destroy"}) {
      const VariantPtr answer(g_dbus_connection_call_sync(
          bus.get(), "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent",
          g_variant_new("(s@ass)", event, g_variant_new_strv(nullptr, 0), ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
          kCallTimeoutMs, nullptr, nullptr));
    }
  }
};

Result<std::unique_ptr<AtspiWindows>> AtspiWindows::open() {
  auto address = bus_address();
  TRY(address);
  auto listener = std::make_unique<Listener>();
  GlibError error;
  listener->bus.reset(g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error.out()));
  if (!listener->bus) return fail(AppError::internal("Barrierefreiheits-Bus nicht erreichbar: " + error.message()));
  g_dbus_connection_set_exit_on_close(listener->bus.get(), FALSE);
  listener->context.reset(g_main_context_new());
  const auto deliver = [](GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar* member,
                          GVariant* parameters,
                          gpointer data) { static_cast<Listener*>(data)->heard(sender, path, member, parameters); };
  g_main_context_push_thread_default(listener->context.get());
  listener->subscription =
      g_dbus_connection_signal_subscribe(listener->bus.get(), nullptr, "org.a11y.atspi.Event.Window", nullptr, nullptr,
                                         nullptr, G_DBUS_SIGNAL_FLAGS_NONE, deliver, listener.get(), nullptr);
  const auto departed = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer data) {
    const char* name = nullptr;
    const char* new_owner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, nullptr, &new_owner);
    if (*new_owner == '\0') static_cast<Listener*>(data)->left(name);
  };
  listener->departures = g_dbus_connection_signal_subscribe(
      listener->bus.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
      nullptr, G_DBUS_SIGNAL_FLAGS_NONE, departed, listener.get(), nullptr);
  g_main_context_pop_thread_default(listener->context.get());
  listener->register_listener();
  Listener* raw = listener.get();
  listener->thread = std::thread([raw] {
    g_main_context_push_thread_default(raw->context.get());
    while (!raw->stopping) g_main_context_iteration(raw->context.get(), TRUE);
    g_main_context_pop_thread_default(raw->context.get());
  });
  return std::unique_ptr<AtspiWindows>(new AtspiWindows(std::move(listener)));
}

AtspiWindows::AtspiWindows(std::unique_ptr<Listener> listener) : listener_(std::move(listener)) {}

AtspiWindows::~AtspiWindows() = default;

std::optional<ForegroundFacts> AtspiWindows::foreground() {
  {
    std::lock_guard lock(listener_->mutex);
    if (listener_->active) return listener_->active;
  }
  return unknown_.foreground();
}

// A window that reported its activation may have lost the keyboard without
// a word to the bus yet (GNOME hands the focus to nothing when the edit
// window goes); its program is asked. A window other than the last one
// reported has lost it.
std::optional<bool> AtspiWindows::holds_keyboard(WindowId window) {
  std::string sender;
  std::string path;
  {
    std::lock_guard lock(listener_->mutex);
    if (!listener_->active) return window == unknown_.foreground()->window ? std::nullopt : std::optional(false);
    if (listener_->active->window != window) return false;
    sender = listener_->active_sender;
    path = listener_->active_path;
  }
  return listener_->still_active(sender, path);
}

Result<void> AtspiWindows::activate(WindowId window) { return unknown_.activate(window); }

bool AtspiWindows::answers(WindowId window, std::chrono::milliseconds limit) { return unknown_.answers(window, limit); }

}  // namespace zarvo::platform
