#pragma once
// The bar passes clicks through except while the pointer is over the
// rectangle of its buttons, and only during a dictation: between dictations
// the watcher waits for the next state change and does nothing else.

#include <asio/awaitable.hpp>

#include <chrono>
#include <memory>

#include "core/state.hpp"
#include "overlay/klickzone_slot.hpp"
#include "platform/desktop.hpp"

namespace zarvo::overlay {

inline constexpr std::chrono::milliseconds kKlickzonePollPeriod{33};

// The watcher's decisions, one round per wake-up; it remembers the
// click-through it asked for last, whether or not the window took it.
class KlickzoneWatcher {
 public:
  enum class Next { wait_for_change, poll, end };

  // The set-up switched click-through on before the watcher starts.
  KlickzoneWatcher(platform::Desktop& desktop, const KlickzoneSlot& zone) : desktop_(desktop), zone_(zone) {}

  Next round(core::SessionState state);
  bool click_through() const { return click_through_; }

 private:
  // Unreadable pointer, window position or scale count as outside.
  bool pointer_inside(const Rechteck& zone) const;

  platform::Desktop& desktop_;
  const KlickzoneSlot& zone_;
  bool click_through_ = true;
};

asio::awaitable<void> voicebar_klickzone_watcher(std::shared_ptr<platform::Desktop> desktop,
                                                 core::StateWatch::Receiver states,
                                                 std::shared_ptr<KlickzoneSlot> zone);

}  // namespace zarvo::overlay
