#include "lib/app_config.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/platform_words.hpp"
#include "lib/app_icon.hpp"

namespace zarvo::lib {
namespace {

constexpr int kWindowIconSide = 32;

platform::WindowConfig main_window() {
  platform::WindowConfig w;
  w.label = "main";
  w.entry_page = "index.html";
  w.title = "Zarvo Dedev";
  w.size = {1180, 760};
  w.min_size = platform::LogicalSize{940, 700};
  w.centered = true;
  w.decorations = false;
  w.background_colour = "#141416";
  w.dark_theme = true;
  // A start with the desktop keeps the main window hidden, often for the
  // whole session; its page is by far the largest.
  w.page_waits_until_needed = true;
  // The dashboard shows the last result (a text held back included) and the
  // error banner from these events alone; no command gives them again.
  w.kept_events = {{"transcript", platform::KeptEvent::Keep::latest}, {"error", platform::KeptEvent::Keep::each}};
  return w;
}

// The voice bar and the edit window float above everything, outside the
// taskbar, and start hidden; only the edit window may take the focus.
platform::WindowConfig overlay_window(std::string label, std::string page, std::string title,
                                      platform::LogicalSize size, bool focusable) {
  platform::WindowConfig w;
  w.label = std::move(label);
  w.entry_page = std::move(page);
  w.title = std::move(title);
  w.size = size;
  w.resizable = false;
  w.decorations = false;
  w.transparent = true;
  w.always_on_top = true;
  w.skip_taskbar = true;
  w.visible = false;
  w.focus_on_create = false;
  w.focusable = focusable;
  w.accept_first_click = focusable;
  w.shadow = false;
  return w;
}

}  // namespace

AppConfig app_config() {
  AppConfig config;
  config.identity = {"Zarvo Dedev", "zarvo-voice", "0.1.6", "de.zarvo.voice"};
  config.windows.push_back(main_window());
  config.windows.push_back(overlay_window("voicebar", "voicebar.html", "Zarvo Dedev Diktatleiste", {520, 110}, false));
  // The voice bar must be there the moment a dictation starts; the edit
  // window opens only on the edit key, and its first open waits for the page.
  auto edit = overlay_window("bearbeiten", "bearbeiten.html", "Zarvo Dedev Bearbeiten", {300, 196}, true);
  edit.page_waits_until_needed = true;
  config.windows.push_back(std::move(edit));
  config.content_security_policy =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
      "font-src 'self' data:; connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; "
      "base-uri 'self'; frame-ancestors 'none'";
  config.updater = {{kDefaultUpdateEndpoint}, kDefaultUpdatePubkey, "passive"};
  config.default_window_icon = app_icon(kWindowIconSide);
  config.package = {"Zarvo Dedev",
                    {0, 1, 6},
                    "Zarvo",
                    fmt::format("Native AI Dedev-to-Text für {}", kPlatformWords.name),
                    "zarvo-voice"};
  return config;
}

const platform::WindowConfig* find_window(const AppConfig& config, std::string_view label) {
  const auto found = std::ranges::find(config.windows, label, &platform::WindowConfig::label);
  return found == config.windows.end() ? nullptr : &*found;
}

}  // namespace zarvo::lib
