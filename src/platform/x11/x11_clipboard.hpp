/*
 * Ties a selection owner, which serves what this program publishes, to a reader on a separate
 * connection, which fetches what others offer. Each read first asks the server who owns the
 * selection and picks its side by that. Writes wait in staged_ until close() moves them to the
 * owner.
 */
#pragma once
// The CLIPBOARD selection: reading converts the owner's targets; writing
// makes this program the owner, which then serves the content itself.

#include <memory>
#include <mutex>
#include <optional>

#include "platform/system_clipboard.hpp"
#include "platform/x11/x11_selection_owner.hpp"
#include "platform/x11/x11_selection_reader.hpp"

namespace zarvo::platform {

class X11Clipboard final : public SystemClipboard {
 public:
  static Result<std::unique_ptr<X11Clipboard>> open_desktop();

  bool open() override;
  void close() override;
  std::optional<std::string> text() override;
  std::optional<std::vector<std::string>> formats() override;
  std::optional<Bytes> read(const std::string& format, std::size_t max_bytes) override;
  bool empty() override;
  bool put_text(const std::string& text) override;
  bool put(const std::string& format, const Bytes& data) override;
  void keep_out_of_history() override;
  std::uint64_t change_count() override { return owner_->change_count(); }
  Requests requests() override { return owner_->requests(); }

 private:
  X11Clipboard(std::unique_ptr<X11SelectionOwner> owner, X11SelectionReader reader)
      : owner_(std::move(owner)), reader_(std::move(reader)) {}
  // Asked of the server each time, because another program can take the selection at any moment.
  bool we_own() const { return reader_.owner() == owner_->window(); }

  std::unique_ptr<X11SelectionOwner> owner_;
  X11SelectionReader reader_;
  std::mutex mutex_;
  // Engaged from empty() until close(); while it is absent, put_text() and put() return false.
  std::optional<SelectionContent> staged_;
};

}  // namespace zarvo::platform
