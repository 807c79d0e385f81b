/*
 * Describes at compile time how each settings type maps to JSON. EnumWords gives an enumeration
 * its words, and Record gives a struct its name, the number of required fields and a function that
 * walks its members. Generic code passes a visitor to Record<T>::fields and is called back with
 * each key and a reference to the member, so reading and writing can share one list. The two
 * concepts tell such code which kind of type it has met, and field_names() gets the bare key list
 * from the same walk.
 */
#pragma once
// The JSON shape of the settings record, declared once for reading and
// writing: each record's type name and its keys in declaration order, and
// each enumeration's words in ordinal order.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/config/settings.hpp"

namespace zarvo::core {

// Only declared: a type without a specialisation has no words, which makes SettingsEnum false for
// it.
template <class T>
struct EnumWords;

// The array takes its length from the words given, and nothing compares that length with the
// enumeration. An enumerator without a word would be looked up past the end of the array.
#define ZARVO_ENUM_WORDS(Type, ...)                                               \
  template <>                                                                     \
  struct EnumWords<Type> {                                                        \
    static constexpr auto words = std::to_array<std::string_view>({__VA_ARGS__}); \
  };

// The position counts, not the spelling: ProcessingMode::ai_enhanced has ordinal 1 and so takes
// the second word. These words are what a settings file contains, so changing one breaks files
// that already hold it.
ZARVO_ENUM_WORDS(ProcessingMode, "local", "ai_enhanced")
ZARVO_ENUM_WORDS(BarStyle, "glass", "static", "minimal")
ZARVO_ENUM_WORDS(BarPosition, "top_left", "top_center", "top_right", "middle_left", "center", "middle_right",
                 "bottom_left", "bottom_center", "bottom_right")
ZARVO_ENUM_WORDS(HotkeyMode, "push_to_talk", "toggle")
ZARVO_ENUM_WORDS(InputMethod, "clipboard", "typing")
ZARVO_ENUM_WORDS(OnTargetChanged, "keep", "insert")
ZARVO_ENUM_WORDS(SignalToneSet, "plain", "bell", "wood", "glide", "chord")
ZARVO_ENUM_WORDS(WhisperBackend, "auto", "cpu", "cuda", "vulkan", "tensor_rt")
ZARVO_ENUM_WORDS(MuteVia, "hotkey", "rpc")
ZARVO_ENUM_WORDS(MuteMode, "push_to_mute", "toggle_mute")
#undef ZARVO_ENUM_WORDS

template <>
struct EnumWords<core::Anbieter> {
  // Reuses the provider's own table, so that anbieter_schreiben and the JSON code cannot drift
  // apart.
  static constexpr auto words = core::kAnbieterWords;
};

// Holds for exactly the types with an EnumWords specialisation; generic code can branch on it at
// compile time.
template <class T>
concept SettingsEnum = requires {
  EnumWords<T>::words;
};

// Record<T>::fields(record, visit) calls visit(key, member) for every field
// in declaration order; `required` leading fields must be present.
template <class T>
struct Record;

// Satisfied through the name member, so a specialisation without a name would not count as a
// record.
template <class T>
concept SettingsRecord = requires {
  Record<T>::name;
};

// The pattern of all the records below. The struct type S is a template parameter so that one
// function serves both a const record, whose members arrive as const references for writing, and a
// mutable one, whose members can be assigned while reading.
template <>
struct Record<GeneralSettings> {
  static constexpr std::string_view name = "GeneralSettings";
  // With 0, no key has to be present.
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    // The key is the JSON name and is independent of the member's name: the member can be renamed
    // freely, but a changed key no longer matches stored files.
    v("startWithWindows", s.start_with_windows);
    v("minimizeToTray", s.minimize_to_tray);
    v("theme", s.theme);
    v("showNotifications", s.show_notifications);
    v("userName", s.user_name);
    v("onboardingCompleted", s.onboarding_completed);
    v("autoUpdateCheck", s.auto_update_check);
    v("dismissedUpdate", s.dismissed_update);
  }
};

// The two enumeration members reach the visitor as enumerations; turning them into words is the
// visitor's task, through EnumWords.
template <>
struct Record<AppearanceSettings> {
  static constexpr std::string_view name = "AppearanceSettings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    v("barStyle", s.bar_style);
    v("barPosition", s.bar_position);
    v("barScale", s.bar_scale);
    v("barOpacity", s.bar_opacity);
    v("animations", s.animations);
    v("cardGlass", s.card_glass);
    v("barCompact", s.bar_compact);
  }
};

template <>
struct Record<HotkeySettings> {
  static constexpr std::string_view name = "HotkeySettings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    // Passed as plain text; this description neither parses nor checks a combination.
    v("dictation", s.dictation);
    v("mode", s.mode);
    v("toggle", s.toggle);
    v("prompt", s.prompt);
    v("suppressOriginal", s.suppress_original);
  }
};

template <>
struct Record<InputSettings> {
  static constexpr std::string_view name = "InputSettings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    v("method", s.method);
    v("onTargetChanged", s.on_target_changed);
    v("restoreClipboard", s.restore_clipboard);
    // A list of strings, so the visitor must handle vectors as well as single values.
    v("typingApps", s.typing_apps);
  }
};

template <>
struct Record<AudioSettings> {
  static constexpr std::string_view name = "AudioSettings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    v("inputDevice", s.input_device);
    // This and the next field are the only floating-point values in the record.
    v("inputGain", s.input_gain);
    v("vadSensitivity", s.vad_sensitivity);
    v("vadEnabled", s.vad_enabled);
    v("vadSilenceMs", s.vad_silence_ms);
    v("maxRecordingSecs", s.max_recording_secs);
    v("signalTones", s.signal_tones);
    v("signalToneSet", s.signal_tone_set);
  }
};

template <>
struct Record<WhisperSettings> {
  static constexpr std::string_view name = "WhisperSettings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    v("model", s.model);
    v("language", s.language);
    v("backend", s.backend);
    // The visitor sees the std::optional itself, not its content, and so has to deal with the
    // unset case.
    v("threads", s.threads);
    v("modelDir", s.model_dir);
    v("keepModelLoaded", s.keep_model_loaded);
    v("unloadAfterIdleMins", s.unload_after_idle_mins);
    v("vocabulary", s.vocabulary);
    v("flashAttn", s.flash_attn);
    v("noTimestamps", s.no_timestamps);
  }
};

template <>
struct Record<GeminiSettings> {
  static constexpr std::string_view name = "GeminiSettings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    // Keys need to be unique only within their record; "enabled" also appears in the Discord,
    // add-on and integration sections.
    v("enabled", s.enabled);
    // Its words come from the provider's table, through the specialisation for core::Anbieter
    // above.
    v("provider", s.provider);
    v("model", s.model);
    v("antigravityModel", s.antigravity_model);
    v("codexModel", s.codex_model);
    v("openrouterModel", s.openrouter_model);
    v("openaiBaseUrl", s.openai_base_url);
    v("openaiModel", s.openai_model);
    v("customPrompt", s.custom_prompt);
    v("commandWord", s.command_word);
    v("commandWordAliases", s.command_word_aliases);
    v("timeoutMs", s.timeout_ms);
    v("cloudAcknowledged", s.cloud_acknowledged);
    v("keepCliWarm", s.keep_cli_warm);
    v("auftragZiele", s.auftrag_ziele);
    v("diktatNachbearbeiten", s.diktat_nachbearbeiten);
  }
};

// The mute combination is optional text here, like the toggle and prompt combinations of the
// hotkey section.
template <>
struct Record<DiscordSettings> {
  static constexpr std::string_view name = "DiscordSettings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    v("enabled", s.enabled);
    v("muteWhileDictating", s.mute_while_dictating);
    v("muteVia", s.mute_via);
    v("muteHotkey", s.mute_hotkey);
    v("muteMode", s.mute_mode);
    v("rpcApplicationId", s.rpc_application_id);
    v("unmuteDelayMs", s.unmute_delay_ms);
  }
};

template <>
struct Record<AddonSettings> {
  static constexpr std::string_view name = "AddonSettings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    // A map from string to string, unlike config below, whose values are JSON text and must be
    // passed through as such.
    v("sources", s.sources);
    v("enabled", s.enabled);
    v("config", s.config);
  }
};

template <>
struct Record<Snippet> {
  static constexpr std::string_view name = "Snippet";
  // Both keys are required, as a snippet with only one of them would be incomplete. Since
  // `required` counts leading fields, an optional field may only be added after these two.
  static constexpr std::size_t required = 2;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    v("keyword", s.keyword);
    v("text", s.text);
  }
};

template <>
struct Record<IntegrationsSettings> {
  static constexpr std::string_view name = "IntegrationsSettings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    v("installed", s.installed);
    v("enabled", s.enabled);
    v("dir", s.dir);
    // A list of records: the visitor has to descend into each Snippet through its own Record.
    v("snippets", s.snippets);
  }
};

template <>
struct Record<PrivacySettings> {
  static constexpr std::string_view name = "PrivacySettings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    v("showLastTranscript", s.show_last_transcript);
    v("countWordFrequency", s.count_word_frequency);
    v("countTargetApps", s.count_target_apps);
    v("shareUsageData", s.share_usage_data);
  }
};

template <>
struct Record<AdvancedSettings> {
  static constexpr std::string_view name = "AdvancedSettings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    v("debugLogging", s.debug_logging);
    v("showPerformanceMetrics", s.show_performance_metrics);
    v("logTranscripts", s.log_transcripts);
  }
};

// The root of the description. Apart from the mode, each field is itself a record, so a visitor
// that recurses on SettingsRecord reaches the whole tree from here. A new section needs its own
// Record as well as a line here.
template <>
struct Record<Settings> {
  static constexpr std::string_view name = "Settings";
  static constexpr std::size_t required = 0;
  template <class S, class V>
  static void fields(S& s, V&& v) {
    v("mode", s.mode);
    v("general", s.general);
    v("appearance", s.appearance);
    v("hotkey", s.hotkey);
    v("input", s.input);
    v("audio", s.audio);
    v("whisper", s.whisper);
    v("gemini", s.gemini);
    v("discord", s.discord);
    v("addons", s.addons);
    v("integrations", s.integrations);
    v("privacy", s.privacy);
    v("advanced", s.advanced);
  }
};

// The keys of a record in declaration order.
template <SettingsRecord T>
std::span<const std::string_view> field_names() {
  // Built once per record type on the first call, which C++ makes safe across threads. The
  // returned span stays valid because the vector is never changed or destroyed before the program
  // ends.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    // A throwaway instance, needed only because fields() wants members to refer to; their values
    // are ignored.
    T probe{};
    // Storing views is sound because the keys are string literals, which outlive the vector.
    Record<T>::fields(probe, [&](std::string_view key, auto&) { out.push_back(key); });
    return out;
  }();
  return names;
}

}  // namespace zarvo::core
