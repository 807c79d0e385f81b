#pragma once
// The CLIPBOARD selection. Reading converts the owner's targets; writing
// makes this program the owner: a thread of its own serves the content to
// every program that pastes, large content in increments. XFixes tells about
// every change of owner, which drives the change counter.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/clipboard.hpp"
#include "platform/linux/x11_display.hpp"

namespace zarvo::platform {

class X11Clipboard final : public Clipboard {
 public:
  static Result<std::unique_ptr<X11Clipboard>> open_desktop();
  ~X11Clipboard() override;

  bool open() override;
  void close() override;
  std::optional<std::string> text() override;
  std::vector<std::string> formats() override;
  std::optional<Bytes> read(const std::string& format, std::size_t max_bytes) override;
  bool empty() override;
  bool put_text(const std::string& text) override;
  bool put(const std::string& format, const Bytes& data) override;
  std::uint64_t change_count() override { return changes_.load(); }

  struct Content {
    std::optional<std::string> text;
    std::vector<std::pair<std::string, Bytes>> formats;
  };
  struct Transfer;

 private:
  X11Clipboard(X11Display owner, X11Display reader);
  void serve();
  void handle(XEvent& event);
  void answer(const XSelectionRequestEvent& request);
  bool send_target(const XSelectionRequestEvent& request, Atom property, const std::shared_ptr<const Content>& shared);
  void continue_transfer(const XPropertyEvent& event);
  bool we_own();
  std::optional<Bytes> convert(Atom target, std::size_t max_bytes);
  std::optional<Bytes> receive_increments(Atom property, std::size_t max_bytes);
  std::shared_ptr<const Content> served() const;

  X11Display owner_;
  X11Display reader_;
  Window owner_window_ = None;
  Window reader_window_ = None;
  Atom clipboard_ = None;
  int xfixes_event_base_ = 0;
  int wake_pipe_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> changes_{0};

  mutable std::mutex served_mutex_;
  std::shared_ptr<const Content> served_ = std::make_shared<Content>();
  std::vector<std::unique_ptr<Transfer>> transfers_;  // owner thread only

  std::mutex reader_mutex_;
  std::optional<Content> staged_;
  std::thread thread_;
};

}  // namespace zarvo::platform
