#pragma once
// Helpers of the tests that run beside a headless sway (scripts/services/
// with-sway): the compositor connection and a Wayland-native GTK text field
// as the target, with what it received.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/insertion_parts.hpp"
#include "platform/wayland/data_control_clipboard.hpp"
#include "platform/wayland/foreign_toplevels.hpp"
#include "platform/wayland/virtual_keyboard_key_input.hpp"
#include "platform/wayland/wayland_connection.hpp"
#include "platform/wayland/wayland_unseen_input.hpp"
#include "platform/x11_desktop.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::testing {

// Fails the test (never skips it) when no compositor is there.
inline std::shared_ptr<platform::WaylandConnection> connect_compositor() {
  EXPECT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr)
      << "Kein Wayland-Compositor: diese Tests laufen unter scripts/services/with-sway";
  auto connection = platform::WaylandConnection::open();
  EXPECT_TRUE(connection.has_value()) << (connection ? "" : connection.error().message());
  return connection ? *connection : nullptr;
}

// The program's Wayland parts on one connection, as an insertion uses them.
struct WaylandParts {
  WaylandParts() : connection(connect_compositor()) {
    if (connection == nullptr) return;
    auto listed = platform::ForeignToplevels::open(connection, "");
    auto owned = platform::DataControlClipboard::open(connection);
    auto typing = platform::VirtualKeyboardKeyInput::open(connection);
    EXPECT_TRUE(listed && owned && typing) << "Wayland-Teile liessen sich nicht öffnen";
    if (!listed || !owned || !typing) return;
    windows = std::move(*listed);
    clipboard = std::move(*owned);
    keys = std::move(*typing);
  }
  bool ready() const { return keys != nullptr; }
  platform::InsertionParts insertion() const { return {windows, windows, windows, clipboard, keys, held, nullptr}; }

  std::shared_ptr<platform::WaylandConnection> connection;
  std::shared_ptr<platform::ForeignToplevels> windows;
  std::shared_ptr<platform::DataControlClipboard> clipboard;
  std::shared_ptr<platform::VirtualKeyboardKeyInput> keys;
  std::shared_ptr<platform::VirtualKeyboardHeldKeys> held = std::make_shared<platform::VirtualKeyboardHeldKeys>();
};

// What wl-paste reads from the clipboard in that format; absent when it
// finds nothing there.
inline std::optional<std::string> wl_paste(const std::string& mime = "text/plain;charset=utf-8") {
  const std::string out = run_output("wl-paste --no-newline --type '" + mime + "' 2>/dev/null && echo -n .");
  if (out.empty() || out.back() != '.') return std::nullopt;
  return out.substr(0, out.size() - 1);
}

// Another program (wl-copy) owns the clipboard with this content for as long
// as this lives.
class WlCopy {
 public:
  WlCopy(std::string mime, std::string content, const std::filesystem::path& file)
      : mime_(std::move(mime)), content_(std::move(content)),
        child_({"sh", "-c", "exec wl-copy --foreground --type '" + mime_ + "' < '" + written(file) + "'"}) {}
  // Waits until it has taken the clipboard.
  bool owns() const {
    return eventually([&] { return wl_paste(mime_) == content_; });
  }

 private:
  std::string written(const std::filesystem::path& file) const {
    std::ofstream(file, std::ios::binary) << content_;
    return file.string();
  }
  std::string mime_;
  std::string content_;
  Child child_;
};

// The test program's text field (tests/platform/gtk_entry_window.cpp) as a
// Wayland client; every change of its text is written to a log.
class WaylandEntry {
 public:
  // `program`: the text field's executable, under another name its windows
  // get another application id.
  explicit WaylandEntry(std::string title, bool multiline = false, const std::string& program = gtk_entry_program())
      : title_(std::move(title)), log_(folder_.path() / "entry.log"),
        child_({"env", "GDK_BACKEND=wayland", "ZARVO_ENTRY_LOG=" + log_.string(), program, title_,
                multiline ? "multiline" : "single"}) {}

  const std::string& title() const { return title_; }
  // Waits until the compositor has put it in front.
  bool in_front(platform::ForegroundWindow& windows) const {
    return eventually([&] {
      const auto facts = windows.foreground();
      return facts && facts->title == title_;
    });
  }
  // The whole text after its last change; empty before the first.
  std::string text() const {
    std::ifstream in(log_, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    // Each record is "time<TAB>text\n"; the text itself may hold line breaks.
    std::size_t start = std::string::npos;
    for (std::size_t line = 0; line < log.size();) {
      const std::size_t tab = log.find('\t', line);
      const std::size_t digits = log.find_first_not_of("0123456789", line);
      if (tab != std::string::npos && digits == tab && tab > line) start = tab + 1;
      const std::size_t next = log.find('\n', line);
      if (next == std::string::npos) break;
      line = next + 1;
    }
    if (start == std::string::npos) return {};
    std::string text = log.substr(start);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Waits until the field holds exactly `expected`.
  bool shows(const std::string& expected) const {
    return eventually([&] { return text() == expected; });
  }

 private:
  std::string title_;
  TempDir folder_;
  std::filesystem::path log_;
  Child child_;
};

}  // namespace zarvo::testing
