/*
 * Keeps a list of the compositor's toplevel windows and uses it to tell which one is in front, to
 * bring one forward and to check that one still exists. Events on the connection's thread add,
 * update and remove entries, while callers read them under the connection's lock. A window's
 * properties are collected as pending values and become visible together when the compositor
 * reports them complete. Callers know windows by numbers handed out here, not by protocol handles,
 * so each call looks its window up again.
 */
#include "platform/wayland/foreign_toplevels.hpp"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

namespace zarvo::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kStateActivated = 2;
// Bounds the wait in activate() for the compositor to report the window as activated.
constexpr auto kActivationLimit = 1500ms;
constexpr auto kListLimit = 2000ms;

}  // namespace

// C callback tables whose `data` is the ForeignToplevels object registered with each listener.
// Events of no interest here still have an empty handler, because libwayland aborts on a null one.
struct ForeignToplevels::Listeners {
  static ForeignToplevels* of(void* data) { return static_cast<ForeignToplevels*>(data); }
  template <class Change>
  static void change(void* data, zwlr_foreign_toplevel_handle_v1* handle, Change apply) {
    // An event for a handle not in the list is ignored. The pointer is used just within this call,
    // since a later insertion or removal may move the entries.
    if (Toplevel* toplevel = of(data)->find(handle)) apply(*toplevel);
  }

  static constexpr zwlr_foreign_toplevel_handle_v1_listener handle{
      .title = [](void* data, zwlr_foreign_toplevel_handle_v1* handle,
                  const char* title) { change(data, handle, [&](Toplevel& t) { t.pending_title = title; }); },
      .app_id = [](void* data, zwlr_foreign_toplevel_handle_v1* handle,
                   const char* app_id) { change(data, handle, [&](Toplevel& t) { t.pending_app_id = app_id; }); },
      .output_enter = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
      .output_leave = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
      .state =
          [](void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
            // The array is the full set of states, so a missing entry means not activated. Eight
            // bytes holding 0 and 2 give two entries, the second of which matches; an empty array
            // gives false.
            bool activated = false;
            const auto* state = static_cast<const std::uint32_t*>(states->data);
            for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
              activated = activated || state[i] == kStateActivated;
            change(data, handle, [&](Toplevel& t) { t.pending_activated = activated; });
          },
      .done =
          [](void* data, zwlr_foreign_toplevel_handle_v1* handle) {
            // Copied, not moved, because later updates may carry just what changed: after a new
            // title alone, the pending application id must still hold its earlier value.
            change(data, handle, [](Toplevel& t) {
              t.title = t.pending_title;
              t.app_id = t.pending_app_id;
              t.activated = t.pending_activated;
            });
          },
      .closed =
          [](void* data, zwlr_foreign_toplevel_handle_v1* handle) {
            // The entry goes before the handle is destroyed, so the list never holds a dead handle
            // that the destructor would destroy again.
            std::erase_if(of(data)->toplevels_, [&](const Toplevel& t) { return t.handle == handle; });
            zwlr_foreign_toplevel_handle_v1_destroy(handle);
          },
      .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
  };
  static constexpr zwlr_foreign_toplevel_manager_v1_listener manager{
      .toplevel =
          [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
            auto* self = of(data);
            // Attached within the announcing event, as the title, application id and state of the
            // window follow right after it.
            zwlr_foreign_toplevel_handle_v1_add_listener(handle, &Listeners::handle, data);
            // Numbers start at 1 and rise, so that of a closed window is not given to a later one
            // and a stale WindowId simply finds nothing.
            self->toplevels_.push_back({.handle = handle, .id = self->next_id_++});
          },
      .finished =
          [](void* data, zwlr_foreign_toplevel_manager_v1* manager) {
            zwlr_foreign_toplevel_manager_v1_destroy(manager);
            // Keeps the destructor from destroying the manager twice. Windows already listed stay
            // until their own closed events.
            of(data)->manager_ = nullptr;
          },
  };
};

Result<std::unique_ptr<ForeignToplevels>> ForeignToplevels::open(std::shared_ptr<WaylandConnection> connection,
                                                                 std::string own_app_id) {
  // Built before binding because the listener needs its address. It is declared outside the locked
  // block, so on an early return the lock is released before the destructor takes it again.
  std::unique_ptr<ForeignToplevels> toplevels(new ForeignToplevels(connection, std::move(own_app_id)));
  {
    auto held = connection->lock();
    toplevels->manager_ =
        static_cast<zwlr_foreign_toplevel_manager_v1*>(connection->bind(zwlr_foreign_toplevel_manager_v1_interface, 3));
    if (toplevels->manager_ == nullptr)
      return fail(AppError::internal("Der Wayland-Compositor nennt seine Fenster nicht"));
    zwlr_foreign_toplevel_manager_v1_add_listener(toplevels->manager_, &Listeners::manager, toplevels.get());
  }
  // The windows open now come at once, each with its state.
  if (!connection->round_trip(kListLimit))
    return fail(AppError::internal("Der Wayland-Compositor antwortet nicht auf die Fensterliste"));
  return toplevels;
}

ForeignToplevels::ForeignToplevels(std::shared_ptr<WaylandConnection> connection, std::string own_app_id)
    : connection_(std::move(connection)), own_app_id_(std::move(own_app_id)) {}

ForeignToplevels::~ForeignToplevels() {
  // The lock keeps events from reaching the list while its handles are being destroyed.
  auto held = connection_->lock();
  for (const auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
  if (manager_ != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
  (void)connection_->flush();
}

// Both lookups expect the caller to hold the connection's lock, and their result is valid until
// the list next changes.
ForeignToplevels::Toplevel* ForeignToplevels::find(zwlr_foreign_toplevel_handle_v1* handle) {
  const auto found = std::ranges::find(toplevels_, handle, &Toplevel::handle);
  return found == toplevels_.end() ? nullptr : &*found;
}

ForeignToplevels::Toplevel* ForeignToplevels::find(WindowId window) {
  const auto found = std::ranges::find(toplevels_, window, &Toplevel::id);
  return found == toplevels_.end() ? nullptr : &*found;
}

std::optional<ForegroundFacts> ForeignToplevels::foreground() {
  auto held = connection_->lock();
  // Takes the first activated window in the order of announcement. With none activated there is no
  // foreground window to report.
  const auto found = std::ranges::find(toplevels_, true, &Toplevel::activated);
  if (found == toplevels_.end()) return std::nullopt;
  ForegroundFacts facts;
  facts.window = found->id;
  // The application id is what Wayland has for the program's name; it
  // stands where the program file and the window class stand on X11.
  if (!found->app_id.empty()) facts.image_path = found->app_id;
  facts.class_name = found->app_id;
  facts.title = found->title;
  facts.owner_elevated = false;
  // Without the check for an empty id, a window that has not named its application would count as
  // this program's own when no id was configured.
  facts.own = !own_app_id_.empty() && found->app_id == own_app_id_;
  return facts;
}

Result<void> ForeignToplevels::activate(WindowId window) {
  auto held = connection_->lock();
  Toplevel* toplevel = find(window);
  if (toplevel == nullptr) return fail(AppError::internal("Das Fenster ist geschlossen"));
  zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, connection_->seat());
  // The request has to be sent before waiting, as the compositor cannot act on one still in the
  // buffer.
  if (!connection_->flush()) return fail(AppError::internal("Die Verbindung zum Wayland-Compositor ist abgerissen"));
  const bool activated = connection_->wait(held, kActivationLimit, [&] {
    // Looked up afresh by number because events handled during the wait may move or remove
    // entries, leaving `toplevel` dangling. A window closed meanwhile never satisfies the
    // condition, so the call ends in the failure below.
    const Toplevel* now = find(window);
    return now != nullptr && now->activated;
  });
  if (!activated) return fail(AppError::internal("Der Wayland-Compositor holte das Fenster nicht nach vorn"));
  return {};
}

bool ForeignToplevels::answers(WindowId window, std::chrono::milliseconds limit) {
  // The round trip comes first and without the lock, so that a pending closed event is handled
  // before the list is consulted. A window closed just before the call is thus reported as gone.
  if (!connection_->round_trip(limit)) return false;
  auto held = connection_->lock();
  return find(window) != nullptr;
}

}  // namespace zarvo::platform
