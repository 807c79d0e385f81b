/*
 * Runs a D-Bus service on a thread of its own. That thread creates the context, connects,
 * registers the objects, takes the name and then runs the main loop, while the constructor waits
 * for the outcome. The destructor queues a quit on the same context and joins. A failed start
 * leaves a reason and no loop, so the thread ends by itself.
 */
#include "support/bus_service.hpp"

#include <utility>

namespace zarvo::testing {
namespace {

// DBUS_NAME_FLAG_DO_NOT_QUEUE and DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

}  // namespace

// The thread may use the other members at once because `thread_` is declared last and so is
// constructed after them.
BusService::BusService(std::string name, const Setup& setup)
    : name_(std::move(name)), thread_([this, &setup] { serve(setup); }) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return started_; });
}

BusService::~BusService() {
  // Queued on the service's own context: a quit before the loop runs would
  // be lost.
  if (loop_) {
    g_main_context_invoke(
        context_.get(),
        +[](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_.get());
  }
  thread_.join();
}

void BusService::serve(const Setup& setup) {
  context_.reset(g_main_context_new());
  // GDBus delivers calls to the context that was the thread default when an object was registered,
  // so this must come before start().
  g_main_context_push_thread_default(context_.get());
  start(setup);
  // Made before `started_` is set, so the destructor can tell from `loop_` whether there is
  // something to quit.
  if (failure_.empty()) loop_.reset(g_main_loop_new(context_.get(), FALSE));
  {
    std::lock_guard lock(mutex_);
    started_ = true;
  }
  // The constructor returns from here on, and `setup` ends with it.
  changed_.notify_all();
  if (loop_) {
    g_main_loop_run(loop_.get());
    loop_.reset();
  }
  // Also reached when setup or the name failed after connecting. Closing the connection makes the
  // bus release the name for the next test.
  if (connection_) {
    g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
    connection_.reset();
  }
  g_main_context_pop_thread_default(context_.get());
  context_.reset();
}

void BusService::start(const Setup& setup) {
  platform::GlibError error;
  const platform::GlibPtr<char> address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (address) {
    connection_.reset(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
  }
  if (!connection_) {
    failure_ = error ? error.message() : "no session bus";
  } else if (!setup(connection_.get(), error.out())) {
    failure_ = error ? error.message() : "the service's objects could not be registered";
  } else {
    own_name();
  }
}

void BusService::own_name() {
  // The service of the test before may still be leaving the name.
  guint32 code = 0;
  platform::GlibError error;
  // At most 100 requests with 20 ms between them, so about two seconds. A D-Bus error ends the
  // attempts early.
  for (int attempt = 0; attempt < 100 && code != kPrimaryOwner && !error; ++attempt) {
    if (attempt > 0) g_usleep(20000);
    const platform::VariantPtr owned(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name_.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        error.out()));
    if (owned) g_variant_get(owned.get(), "(u)", &code);
  }
  if (error) {
    failure_ = "the name " + name_ + " is not ours: " + error.message();
  } else if (code != kPrimaryOwner) {
    failure_ = "the name " + name_ + " is not ours (answer " + std::to_string(code) + ")";
  }
}

}  // namespace zarvo::testing
