#pragma once
// A service of the test's own on the session bus, served from a thread of
// its own so that its callers may be another process or the test's main
// loop: a private connection, the service's objects on it, the well-known
// name, and a main loop until the service is destroyed.

#include <gio/gio.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/glib_owner.hpp"

namespace zarvo::testing {

class BusService {
 public:
  // Registers the service's objects on its connection, on the service's
  // thread and before the name is asked for, so that their calls are served
  // there; false (with `error` set when GLib gave one) when it could not.
  using Setup = std::function<bool(GDBusConnection* connection, GError** error)>;

  // Returns once the service serves or has failed to.
  BusService(std::string name, const Setup& setup);
  ~BusService();
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  // Owns the name; the reason when it does not.
  bool ready() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // For calls and signals of the service's own; usable from any thread.
  GDBusConnection* connection() const { return connection_.get(); }

 private:
  void serve(const Setup& setup);
  void start(const Setup& setup);
  void own_name();

  std::string name_;
  std::string failure_;
  // Made and let go on the service's thread.
  platform::GlibPtr<GMainContext> context_;
  platform::GlibPtr<GMainLoop> loop_;
  platform::GObjectPtr<GDBusConnection> connection_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  std::thread thread_;
};

}  // namespace zarvo::testing
