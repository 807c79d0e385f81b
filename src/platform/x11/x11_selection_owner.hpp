#pragma once
// This program as the owner of a selection: a thread of its own serves the
// content to every program that asks for it, large content in increments.
// XFixes tells about every change of owner, which drives the change counter.

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.hpp"
#include "base/wake_pipe.hpp"
#include "platform/system_clipboard.hpp"
#include "platform/x11/x11_display.hpp"
#include "platform/x11/x11_selection_targets.hpp"

namespace zarvo::platform {

// How long a program reading in increments may take for one step before
// the transfer is given up (and the content it holds let go).
inline constexpr std::chrono::milliseconds kTransferPatience{5000};

class X11SelectionOwner {
 public:
  // Opens a connection of its own and starts serving.
  static Result<std::unique_ptr<X11SelectionOwner>> open(const char* selection,
                                                         std::chrono::milliseconds patience = kTransferPatience);
  ~X11SelectionOwner();

  // Serves `content` from now on and takes the selection; returns once the
  // server has made this program the owner and the change counter has moved
  // for it.
  void own(SelectionContent content);
  std::shared_ptr<const SelectionContent> served() const;
  Window window() const { return window_; }
  // Moves with every change of owner, this program's own included.
  std::uint64_t change_count() const { return changes_.load(); }
  SystemClipboard::Requests requests() const { return {requests_any_.load(), requests_text_.load()}; }
  // Transfers in increments that are under way.
  std::size_t open_transfers() const { return open_transfers_.load(); }

  struct Transfer;

 private:
  X11SelectionOwner(X11Display display, WakePipe wake, const char* selection, std::chrono::milliseconds patience);
  void serve();
  // Waits until the serving thread has handled every event queued so far.
  void wait_until_handled();
  int poll_timeout_ms() const;
  void handle(XEvent& event);
  void answer(const XSelectionRequestEvent& request);
  bool send_target(const XSelectionRequestEvent& request, Atom property,
                   const std::shared_ptr<const SelectionContent>& shared);
  void continue_transfer(const XPropertyEvent& event);
  void drop_transfers_of(Window requestor);
  void drop_stalled_transfers();
  void forget_transfer(std::vector<std::unique_ptr<Transfer>>::iterator transfer);

  X11Display display_;
  Atom selection_ = None;
  Window window_ = None;
  int xfixes_event_base_ = 0;
  WakePipe wake_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> changes_{0};
  std::atomic<std::uint64_t> requests_any_{0};
  std::atomic<std::uint64_t> requests_text_{0};
  std::atomic<std::size_t> open_transfers_{0};
  std::chrono::milliseconds patience_;

  // Asked for by own(), given by the serving thread: every event queued
  // before the ask has been handled.
  std::atomic<std::uint64_t> handling_asked_{0};
  std::mutex handled_mutex_;
  std::condition_variable handled_changed_;
  std::uint64_t handled_ = 0;

  mutable std::mutex served_mutex_;
  std::shared_ptr<const SelectionContent> served_ = std::make_shared<SelectionContent>();
  std::vector<std::unique_ptr<Transfer>> transfers_;  // serving thread only
  std::thread thread_;
};

}  // namespace zarvo::platform
