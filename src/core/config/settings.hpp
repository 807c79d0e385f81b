/*
 * Defines the settings as plain value types, one struct per section, gathered in Settings. Member
 * initialisers supply most defaults, and default_settings() adds those that a bare Settings{}
 * lacks. The JSON keys and enumeration words live apart in settings_fields.hpp, so a new member or
 * enumerator needs its entry there too. Since each struct compares by value, two whole records can
 * be compared with ==.
 */
#pragma once
// The one record of every user setting: a processing mode and twelve
// sections. Copies are deep; the shared copy lives in the application state.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_text.hpp"
#include "core/config/anbieter.hpp"
#include "core/config/program_names.hpp"

namespace zarvo::core {

// The ordinals of these enumerations index the word tables in settings_fields.hpp. Insert, remove
// or reorder an enumerator only together with its word, or the values after it take the wrong
// words.
enum class ProcessingMode : std::uint8_t { local, ai_enhanced };
// The underscore in static_ only avoids the C++ keyword; the settings word is "static".
enum class BarStyle : std::uint8_t { glass, static_, minimal };
enum class BarPosition : std::uint8_t {
  top_left,
  top_center,
  top_right,
  middle_left,
  center,
  middle_right,
  bottom_left,
  bottom_center,
  bottom_right,
};
enum class HotkeyMode : std::uint8_t { push_to_talk, toggle };
enum class InputMethod : std::uint8_t { clipboard, typing };
enum class OnTargetChanged : std::uint8_t { keep, insert };
enum class SignalToneSet : std::uint8_t { plain, bell, wood, glide, chord };
// As with static_, auto_ avoids a keyword and is written "auto".
enum class WhisperBackend : std::uint8_t { auto_, cpu, cuda, vulkan, tensor_rt };
enum class MuteVia : std::uint8_t { hotkey, rpc };
enum class MuteMode : std::uint8_t { push_to_mute, toggle_mute };

struct GeneralSettings {
  bool start_with_windows = false;
  bool minimize_to_tray = true;
  std::string theme = "dark";
  bool show_notifications = true;
  // Optional, so that "not set" stays distinct from an empty string.
  std::optional<std::string> user_name;
  bool onboarding_completed = false;
  bool auto_update_check = true;
  std::optional<std::string> dismissed_update;
  // The defaulted comparison covers new members by itself, but each member type must have its own
  // ==.
  bool operator==(const GeneralSettings&) const = default;
};

struct AppearanceSettings {
  BarStyle bar_style = BarStyle::glass;
  BarPosition bar_position = BarPosition::bottom_center;
  std::uint32_t bar_scale = 100;
  std::uint32_t bar_opacity = 100;
  bool animations = true;
  bool card_glass = true;
  bool bar_compact = false;
  bool operator==(const AppearanceSettings&) const = default;
};

// The combinations are kept as text in the user's spelling; parse_hotkey turns such text into a
// Hotkey. A default-constructed section has an empty dictation text and no toggle or prompt
// combination, which default_hotkey_settings() fills in.
struct HotkeySettings {
  std::string dictation;
  HotkeyMode mode = HotkeyMode::push_to_talk;
  std::optional<std::string> toggle;
  std::optional<std::string> prompt;
  bool suppress_original = true;
  bool operator==(const HotkeySettings&) const = default;
};

struct InputSettings {
  InputMethod method = InputMethod::clipboard;
  OnTargetChanged on_target_changed = OnTargetChanged::keep;
  bool restore_clipboard = true;
  // The initial list holds "java": this name is in the rename table, so more than the suffix
  // changes.
  std::vector<std::string> typing_apps{linux_program_name("javaw.exe")};
  bool operator==(const InputSettings&) const = default;
};

struct AudioSettings {
  std::optional<std::string> input_device;
  // The floating-point members make equality exact, and a NaN in one of them would make a record
  // unequal even to its own copy.
  float input_gain = 1.0f;
  float vad_sensitivity = 0.5f;
  bool vad_enabled = true;
  std::uint32_t vad_silence_ms = 900;
  std::uint32_t max_recording_secs = 120;
  bool signal_tones = true;
  SignalToneSet signal_tone_set = SignalToneSet::plain;
  bool operator==(const AudioSettings&) const = default;
};

struct WhisperSettings {
  std::string model = "large-v3-turbo";
  std::string language = "de";
  WhisperBackend backend = WhisperBackend::auto_;
  // Unset is a state of its own here and differs from a stored 0.
  std::optional<std::uint32_t> threads;
  std::optional<std::string> model_dir;
  bool keep_model_loaded = true;
  std::optional<std::uint32_t> unload_after_idle_mins;
  std::vector<std::string> vocabulary;
  bool flash_attn = false;
  bool no_timestamps = false;
  bool operator==(const WhisperSettings&) const = default;
};

// The model and the target list start empty in a bare GeminiSettings{}; default_gemini_settings()
// supplies them. Each provider other than gemini has its own optional model member, except that
// the openai_compatible one also needs a base address member, so switching the provider does not
// overwrite another one's choice.
struct GeminiSettings {
  bool enabled = false;
  core::Anbieter provider = core::Anbieter::gemini;
  std::string model;
  std::optional<std::string> antigravity_model;
  std::optional<std::string> codex_model;
  std::optional<std::string> openrouter_model;
  std::optional<std::string> openai_base_url;
  std::optional<std::string> openai_model;
  std::optional<std::string> custom_prompt;
  std::optional<std::string> command_word;
  std::vector<std::string> command_word_aliases;
  std::uint32_t timeout_ms = 4000;
  bool cloud_acknowledged = false;
  bool keep_cli_warm = false;
  std::vector<std::string> auftrag_ziele;
  bool diktat_nachbearbeiten = true;
  bool operator==(const GeminiSettings&) const = default;
};

struct DiscordSettings {
  bool enabled = false;
  bool mute_while_dictating = false;
  MuteVia mute_via = MuteVia::hotkey;
  std::optional<std::string> mute_hotkey;
  MuteMode mute_mode = MuteMode::push_to_mute;
  std::optional<std::string> rpc_application_id;
  std::uint32_t unmute_delay_ms = 500;
  bool operator==(const DiscordSettings&) const = default;
};

struct AddonSettings {
  // An ordered map keeps the entries sorted by key, so walking it gives the same order on each
  // run.
  std::map<std::string, std::string> sources;
  std::vector<std::string> enabled;
  // Each add-on's own values, handed to it as they are.
  std::map<std::string, json::Text> config;
  bool operator==(const AddonSettings&) const = default;
};

// Neither member has a default of its own, and the JSON description marks both as required.
struct Snippet {
  std::string keyword;
  std::string text;
  bool operator==(const Snippet&) const = default;
};

struct IntegrationsSettings {
  std::vector<std::string> installed;
  std::vector<std::string> enabled;
  std::optional<std::string> dir;
  std::vector<Snippet> snippets;
  bool operator==(const IntegrationsSettings&) const = default;
};

struct PrivacySettings {
  bool show_last_transcript = false;
  bool count_word_frequency = false;
  bool count_target_apps = false;
  bool share_usage_data = false;
  bool operator==(const PrivacySettings&) const = default;
};

struct AdvancedSettings {
  bool debug_logging = false;
  bool show_performance_metrics = false;
  bool log_transcripts = false;
  bool operator==(const AdvancedSettings&) const = default;
};

// Settings{} is not the default configuration: its combinations and Gemini model are empty. Start
// from default_settings() where a usable record is needed.
struct Settings {
  ProcessingMode mode = ProcessingMode::local;
  GeneralSettings general;
  AppearanceSettings appearance;
  HotkeySettings hotkey;
  InputSettings input;
  AudioSettings audio;
  WhisperSettings whisper;
  GeminiSettings gemini;
  DiscordSettings discord;
  AddonSettings addons;
  IntegrationsSettings integrations;
  PrivacySettings privacy;
  AdvancedSettings advanced;
  bool operator==(const Settings&) const = default;
};

// The two section functions return complete sections, so a single section can be had with its
// defaults without building the whole record.
HotkeySettings default_hotkey_settings();
GeminiSettings default_gemini_settings();
Settings default_settings();
// There is no clone function: every member of Settings is a value, so a
// plain copy already shares nothing with the original; readers take that
// copy under the state's read lock with `AppState::settings.copy()`.

// The word of the compute path ("auto", "cpu", "cuda", "vulkan", "tensor_rt").
std::string_view backend_word(WhisperBackend backend);

}  // namespace zarvo::core
