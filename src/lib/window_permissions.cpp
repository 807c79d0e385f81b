/*
 * Builds the table that maps a full framework command name to the records that allow it. Two
 * constant lists, the core defaults and the explicit extras, go through add_grants, which gives
 * each command the same record: the three window labels, local pages only. A command in neither
 * list gets no entry.
 */
#include "lib/window_permissions.hpp"

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zarvo::lib {
namespace {

// Holds views only. The command list points to an array that lives as long as the constant table
// around it, so a set built inside a function must not be returned from there.
struct GrantedSet {
  std::string_view plugin;
  std::initializer_list<std::string_view> commands;
};

// The core namespaces' default sets, in the order they expand.
const std::array<GrantedSet, 9> kCoreDefaults{{
    {"app",
     {"version", "name", "tauri_version", "identifier", "bundle_type", "supports_multiple_windows", "register_listener",
      "remove_listener"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu",
     {"new",
      "append",
      "prepend",
      "insert",
      "remove",
      "remove_at",
      "items",
      "get",
      "popup",
      "create_default",
      "set_as_app_menu",
      "set_as_window_menu",
      "text",
      "set_text",
      "is_enabled",
      "set_enabled",
      "set_accelerator",
      "set_as_windows_menu_for_nsapp",
      "set_as_help_menu_for_nsapp",
      "is_checked",
      "set_checked",
      "set_icon"}},
    {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"resources", {"close"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
      "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"}},
    {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"window", {"get_all_windows",    "scale_factor",
                "inner_position",     "outer_position",
                "inner_size",         "outer_size",
                "is_fullscreen",      "is_minimized",
                "is_maximized",       "is_focused",
                "is_decorated",       "is_resizable",
                "is_maximizable",     "is_minimizable",
                "is_closable",        "is_visible",
                "is_enabled",         "title",
                "current_monitor",    "primary_monitor",
                "monitor_from_point", "available_monitors",
                "cursor_position",    "theme",
                "is_always_on_top",   "activity_name",
                "scene_identifier",   "internal_toggle_maximize"}},
}};

// Named explicitly by the grant, beyond the default sets.
const std::array<GrantedSet, 2> kExplicitGrants{{
    {"event", {"listen", "unlisten"}},
    {"window", {"close", "hide", "minimize", "start_dragging", "toggle_maximize"}},
}};

void add_grants(platform::AllowedCommandTable& table, std::span<const GrantedSet> sets) {
  // One record serves both lists, so a change to the labels or the origin affects each granted
  // command. A new window needs its label here before its pages can use these commands.
  const platform::AllowRecord record{{"bearbeiten", "main", "voicebar"}, platform::PageOrigin::local};
  for (const auto& set : sets) {
    for (const auto command : set.commands) {
      // The key is the prefix, the plugin, a bar and the command: plugin "event" with command
      // "listen" ends in "event|listen".
      auto name = std::string(platform::kFrameworkCommandPrefix) + std::string(set.plugin) + "|" + std::string(command);
      // The first use of a name creates its empty list. "event|listen" and "event|unlisten" stand
      // in both tables and so end up with two equal records, while "window|close" has one.
      table[std::move(name)].push_back(record);
    }
  }
}

}  // namespace

platform::AllowedCommandTable window_permissions() {
  platform::AllowedCommandTable table;
  add_grants(table, kCoreDefaults);
  add_grants(table, kExplicitGrants);
  return table;
}

}  // namespace zarvo::lib
