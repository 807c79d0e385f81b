#pragma once
// The clipboard through the compositor's data-control protocol, which lets a
// program without a focused window read and own the selection. Reading asks
// the owner to write one format into a pipe; owning makes this program the
// source, which then writes what each program asks for (the connection's
// thread answers, pipe_transfers.hpp writes).

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "base/unique_fd.hpp"
#include "platform/system_clipboard.hpp"
#include "platform/wayland/pipe_transfers.hpp"
#include "platform/wayland/wayland_connection.hpp"

struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace zarvo::platform {

class DataControlClipboard final : public SystemClipboard {
 public:
  // Fails when the compositor offers no data control.
  static Result<std::unique_ptr<DataControlClipboard>> open(std::shared_ptr<WaylandConnection> connection);
  ~DataControlClipboard() override;

  bool open() override { return true; }
  void close() override;
  std::optional<std::string> text() override;
  std::optional<std::vector<std::string>> formats() override;
  std::optional<Bytes> read(const std::string& format, std::size_t max_bytes) override;
  bool empty() override;
  bool put_text(const std::string& text) override;
  bool put(const std::string& format, const Bytes& data) override;
  void keep_out_of_history() override;
  std::uint64_t change_count() override { return changes_.load(); }
  Requests requests() override { return {requests_any_.load(), requests_text_.load()}; }

  struct Listeners;

 private:
  // What this program offers while it owns the selection.
  struct Content {
    std::optional<std::string> text;
    std::vector<std::pair<std::string, Bytes>> formats;
    bool out_of_history = false;
  };

  DataControlClipboard(std::shared_ptr<WaylandConnection> connection, zwlr_data_control_manager_v1* manager);
  // What another program's offer holds in that format, at most `max_bytes`.
  std::optional<Bytes> receive(const std::string& mime, std::size_t max_bytes);
  // Under the connection's lock, on its thread.
  void offered(zwlr_data_control_offer_v1* offer, std::string mime);
  void selected(zwlr_data_control_offer_v1* offer);
  void asked(zwlr_data_control_source_v1* source, const std::string& mime, UniqueFd pipe);
  void cancelled(zwlr_data_control_source_v1* source);

  std::shared_ptr<WaylandConnection> connection_;
  zwlr_data_control_manager_v1* manager_;
  zwlr_data_control_device_v1* device_ = nullptr;

  // Under the connection's lock.
  std::vector<std::pair<zwlr_data_control_offer_v1*, std::vector<std::string>>> offers_;
  zwlr_data_control_offer_v1* selection_ = nullptr;
  // This program's sources until the compositor cancels them, each with
  // what it serves; the newest owns the selection while `own_source_`.
  std::vector<std::pair<zwlr_data_control_source_v1*, std::shared_ptr<const Content>>> sources_;
  zwlr_data_control_source_v1* own_source_ = nullptr;
  std::shared_ptr<const Content> served_ = std::make_shared<Content>();
  PipeWriters writers_;

  std::mutex staged_mutex_;
  std::optional<Content> staged_;

  std::atomic<std::uint64_t> changes_{0};
  std::atomic<std::uint64_t> requests_any_{0};
  std::atomic<std::uint64_t> requests_text_{0};
};

}  // namespace zarvo::platform
