/*
 * Keeps the program's shortcuts as entries in GNOME's list of custom keybindings, told apart from
 * the user's by a path prefix. An entry takes two parts: its path in the list, and a settings
 * object at that path with name, command and binding. Entering removes the program's former
 * entries first, then writes the new objects and lists them last.
 */
#include "platform/freedesktop/gnome_shortcut_commands.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "platform/glib_owner.hpp"

namespace zarvo::platform {
namespace {

constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kListKey = "custom-keybindings";
constexpr std::string_view kOwnPrefix = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/zarvo-dedev-";

using SettingsPtr = GObjectPtr<GSettings>;

// Null when the schema is not installed. The lookup comes before any `g_settings_new`, which
// aborts the program on a missing schema.
GlibPtr<GSettingsSchema> schema(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  return GlibPtr<GSettingsSchema>(source != nullptr ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr);
}

bool schemas_installed() {
  for (const char* id : {kListSchema, kEntrySchema}) {
    if (!schema(id)) return false;
  }
  return true;
}

std::vector<std::string> entry_paths(GSettings* list) {
  std::vector<std::string> paths;
  const GlibPtr<char*> values(g_settings_get_strv(list, kListKey));
  for (gchar** value = values.get(); value != nullptr && *value != nullptr; ++value) paths.emplace_back(*value);
  return paths;
}

// GSettings expects a null-terminated array; the pointers borrow from `paths`, which outlives the
// call.
bool set_paths(GSettings* list, const std::vector<std::string>& paths) {
  std::vector<const char*> values;
  for (const auto& path : paths) values.push_back(path.c_str());
  values.push_back(nullptr);
  return g_settings_set_strv(list, kListKey, values.data()) == TRUE;
}

// The prefix ends before the index, so it matches entries of any number, also those of an earlier,
// longer set.
bool own(const std::string& path) { return path.starts_with(kOwnPrefix); }

SettingsPtr entry(const std::string& path) { return SettingsPtr(g_settings_new_with_path(kEntrySchema, path.c_str())); }

std::string text(GSettings* settings, const char* key) {
  const GlibPtr<char> value(g_settings_get_string(settings, key));
  return value ? value.get() : "";
}

AppError unwritable() {
  return AppError::internal("GNOMEs Tastenkürzel liessen sich nicht schreiben (GSettings, dconf)");
}

}  // namespace

bool GnomeShortcutCommands::available() const { return schemas_installed(); }

std::vector<ShortcutCommand> GnomeShortcutCommands::entered() const {
  if (!schemas_installed()) return {};
  const SettingsPtr list(g_settings_new(kListSchema));
  std::vector<ShortcutCommand> found;
  for (const auto& path : entry_paths(list.get())) {
    if (!own(path)) continue;
    const auto settings = entry(path);
    found.push_back({text(settings.get(), "name"), text(settings.get(), "command"), text(settings.get(), "binding")});
  }
  return found;
}

Result<void> GnomeShortcutCommands::enter(const std::vector<ShortcutCommand>& commands) {
  // Clears the former set, so that two commands after three leave no third entry behind and no
  // path is listed twice. It also returns the error for missing schemas before the settings are
  // opened.
  if (auto removed = remove(); !removed) return removed;
  const SettingsPtr list(g_settings_new(kListSchema));
  // Read after the removal, so only the paths of others remain, and they keep their place ahead of
  // the new ones.
  auto paths = entry_paths(list.get());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    // The first command gets a path ending in `zarvo-dedev-0/`; GSettings requires the closing
    // slash.
    const std::string path = fmt::format("{}{}/", kOwnPrefix, i);
    const auto settings = entry(path);
    if (!g_settings_set_string(settings.get(), "name", commands[i].name.c_str()) ||
        !g_settings_set_string(settings.get(), "command", commands[i].command.c_str()) ||
        !g_settings_set_string(settings.get(), "binding", commands[i].binding.c_str()))
      return fail(unwritable());
    paths.push_back(path);
  }
  // The list is written once every entry has its values, so it names no half-filled entry; a
  // failure above returns with the new paths unlisted.
  if (!set_paths(list.get(), paths)) return fail(unwritable());
  // Writes may still be under way when the setters return; this waits for them.
  g_settings_sync();
  return {};
}

Result<void> GnomeShortcutCommands::remove() {
  if (!schemas_installed()) return fail(AppError::internal("Dieser Desktop kennt GNOMEs Tastenkürzel nicht"));
  const SettingsPtr list(g_settings_new(kListSchema));
  auto paths = entry_paths(list.get());
  for (const auto& path : paths) {
    if (!own(path)) continue;
    const auto settings = entry(path);
    // Taking a path off the list would leave its stored values behind, so each key is reset as
    // well.
    for (const char* key : {"name", "command", "binding"}) g_settings_reset(settings.get(), key);
  }
  // Drops only the program's paths; the others keep their order.
  std::erase_if(paths, own);
  if (!set_paths(list.get(), paths)) return fail(unwritable());
  g_settings_sync();
  return {};
}

}  // namespace zarvo::platform
