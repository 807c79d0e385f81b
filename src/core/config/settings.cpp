/*
 * Builds the default settings, filling in what the member initialisers leave empty: the key
 * combinations, the Gemini model and the target programs.
 */
#include "core/config/settings.hpp"

#include "core/config/program_names.hpp"
#include "core/config/settings_fields.hpp"

namespace zarvo::core {

HotkeySettings default_hotkey_settings() {
  HotkeySettings s;
  s.dictation = "Ctrl+Win";
  s.mode = HotkeyMode::push_to_talk;
  s.toggle = "Ctrl+Shift+Win";
  s.prompt = "Ctrl+Alt+Win";
  s.suppress_original = true;
  return s;
}

GeminiSettings default_gemini_settings() {
  GeminiSettings s;
  s.model = "gemini-3.5-flash-lite";
  // Stored under their Linux names, "claude" and "antigravity", since neither is in the rename
  // table and only the suffix falls away.
  s.auftrag_ziele = {linux_program_name("claude.exe"), linux_program_name("antigravity.exe")};
  return s;
}

Settings default_settings() {
  Settings s;
  s.hotkey = default_hotkey_settings();
  s.gemini = default_gemini_settings();
  return s;
}

// The view points into a constant table and stays valid for the whole run.
std::string_view backend_word(WhisperBackend backend) {
  return EnumWords<WhisperBackend>::words[static_cast<std::size_t>(backend)];
}

}  // namespace zarvo::core
