#pragma once
// The toplevel windows the compositor lists (wlroots' foreign-toplevel
// protocol): the one it has activated is the window in front, named by its
// application id. Wayland names no process, so nothing here is elevated.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/wayland/wayland_connection.hpp"
#include "platform/wayland_windows.hpp"

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace zarvo::platform {

class ForeignToplevels final : public WaylandWindows {
 public:
  // `own_app_id`: the application id of this program's own windows. Fails
  // when the compositor offers no toplevel list.
  static Result<std::unique_ptr<ForeignToplevels>> open(std::shared_ptr<WaylandConnection> connection,
                                                        std::string own_app_id);
  ~ForeignToplevels() override;

  std::optional<ForegroundFacts> foreground() override;
  Result<void> activate(WindowId window) override;
  // Wayland lets no program ask another whether it is busy: the window
  // answers when the compositor has handled everything sent before and the
  // window still exists.
  bool answers(WindowId window, std::chrono::milliseconds limit) override;

  struct Listeners;

 private:
  struct Toplevel {
    zwlr_foreign_toplevel_handle_v1* handle;
    WindowId id;
    // As last completed by the compositor, and as it is being told.
    std::string title{}, app_id{};
    bool activated = false;
    std::string pending_title{}, pending_app_id{};
    bool pending_activated = false;
  };
  ForeignToplevels(std::shared_ptr<WaylandConnection> connection, std::string own_app_id);
  Toplevel* find(zwlr_foreign_toplevel_handle_v1* handle);
  Toplevel* find(WindowId window);

  std::shared_ptr<WaylandConnection> connection_;
  std::string own_app_id_;
  zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
  // Under the connection's lock.
  std::vector<Toplevel> toplevels_;
  WindowId next_id_ = 1;
};

}  // namespace zarvo::platform
