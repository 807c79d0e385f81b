/*
 * Gives the log calls their target texts as compile-time constants. The filter compares these
 * texts by whole "::" segments, so their nesting decides which directive reaches which events: a
 * directive for a parent path covers the constants below it unless a longer one matches. Renaming
 * a text therefore changes what existing filter settings select, while renaming a constant does
 * not. The views point to string literals and stay valid for the whole run.
 */
#pragma once
// Every log target of the program, one constant per module: the module path
// a log line names and a filter directive matches. A target keeps its text
// when code moves, so filters and stored logs stay readable.

#include <string_view>

namespace zarvo {

// The root of all the targets below: "zarvo_voice_lib=info" covers each of them, much like a bare
// "info", but leaves out targets outside this path.
inline constexpr std::string_view kLibLogTarget = "zarvo_voice_lib";
inline constexpr std::string_view kRuntimeLogTarget = "zarvo_voice_lib::runtime";
inline constexpr std::string_view kFileLogTarget = "zarvo_voice_lib::files";

inline constexpr std::string_view kDesktopLogTarget = "zarvo_voice_lib::platform::desktop";

// There is no constant for "zarvo_voice_lib::core" itself, yet a directive may name it and then
// covers this whole group.
inline constexpr std::string_view kAppStateLogTarget = "zarvo_voice_lib::core::app_state";
inline constexpr std::string_view kConfigLogTarget = "zarvo_voice_lib::core::config";
inline constexpr std::string_view kStateLogTarget = "zarvo_voice_lib::core::state";
inline constexpr std::string_view kHandoverLogTarget = "zarvo_voice_lib::core::handover";
inline constexpr std::string_view kNotifyLogTarget = "zarvo_voice_lib::core::notify";
inline constexpr std::string_view kUpdateLogTarget = "zarvo_voice_lib::core::update";
inline constexpr std::string_view kSessionLogTarget = "zarvo_voice_lib::core::session";

inline constexpr std::string_view kSecretsLogTarget = "zarvo_voice_lib::secrets";

inline constexpr std::string_view kCaptureLogTarget = "zarvo_voice_lib::audio::capture";
inline constexpr std::string_view kDevicesLogTarget = "zarvo_voice_lib::audio::devices";
inline constexpr std::string_view kMonitorLogTarget = "zarvo_voice_lib::audio::monitor";
inline constexpr std::string_view kSignaltonLogTarget = "zarvo_voice_lib::audio::signalton";

// Both a target of its own and the parent of the group: "zarvo_voice_lib::speech=warn" also sets
// engine, vad, whisper, models and cuda.
inline constexpr std::string_view kSpeechLogTarget = "zarvo_voice_lib::speech";
inline constexpr std::string_view kSpeechEngineLogTarget = "zarvo_voice_lib::speech::engine";
inline constexpr std::string_view kVadLogTarget = "zarvo_voice_lib::speech::vad";
inline constexpr std::string_view kWhisperLogTarget = "zarvo_voice_lib::speech::whisper";
// One level below the whisper target, so it can be set apart: with
// "zarvo_voice_lib::speech::whisper=debug,zarvo_voice_lib::speech::whisper::lib=off" the longer
// directive silences this target and the other keeps its debug events.
inline constexpr std::string_view kWhisperLibraryLogTarget = "zarvo_voice_lib::speech::whisper::lib";
inline constexpr std::string_view kModelsLogTarget = "zarvo_voice_lib::speech::models";
inline constexpr std::string_view kCudaLogTarget = "zarvo_voice_lib::speech::cuda";

inline constexpr std::string_view kGpuLogTarget = "zarvo_voice_lib::hardware::gpu";
inline constexpr std::string_view kSystemLogTarget = "zarvo_voice_lib::hardware::system";

inline constexpr std::string_view kHotkeyLogTarget = "zarvo_voice_lib::hotkey";
// Follows a directive for the hotkey target unless it has one of its own.
inline constexpr std::string_view kKeyboardHookLogTarget = "zarvo_voice_lib::hotkey::hook";

inline constexpr std::string_view kInputLogTarget = "zarvo_voice_lib::input";
inline constexpr std::string_view kAuswahlLogTarget = "zarvo_voice_lib::input::auswahl";
inline constexpr std::string_view kInputClipboardLogTarget = "zarvo_voice_lib::input::clipboard";
inline constexpr std::string_view kSendInputLogTarget = "zarvo_voice_lib::input::send_input";

inline constexpr std::string_view kOverlayLogTarget = "zarvo_voice_lib::overlay";
inline constexpr std::string_view kBearbeitenLogTarget = "zarvo_voice_lib::overlay::bearbeiten";
// A sibling of the overlay target, not a child, so overlay directives do not reach it.
inline constexpr std::string_view kTrayLogTarget = "zarvo_voice_lib::tray";

inline constexpr std::string_view kLlmLogTarget = "zarvo_voice_lib::llm";
inline constexpr std::string_view kCodexLogTarget = "zarvo_voice_lib::llm::codex";
inline constexpr std::string_view kAntigravityLogTarget = "zarvo_voice_lib::llm::antigravity";
// Lies under commands, not llm: "zarvo_voice_lib::llm=debug" leaves it unchanged.
inline constexpr std::string_view kGeminiCommandsLogTarget = "zarvo_voice_lib::commands::gemini";

inline constexpr std::string_view kAddonsLogTarget = "zarvo_voice_lib::addons";
inline constexpr std::string_view kAddonHostLogTarget = "zarvo_voice_lib::addons::host";
// Also under commands, so a directive for the addons target does not cover it.
inline constexpr std::string_view kAddonCommandsLogTarget = "zarvo_voice_lib::commands::addons";

inline constexpr std::string_view kDiscordRpcLogTarget = "zarvo_voice_lib::discord::rpc";
inline constexpr std::string_view kDiscordOauthLogTarget = "zarvo_voice_lib::discord::oauth";
inline constexpr std::string_view kDiscordServiceLogTarget = "zarvo_voice_lib::discord::service";
inline constexpr std::string_view kDiscordMuteLogTarget = "zarvo_voice_lib::discord::mute";
inline constexpr std::string_view kDiscordDetectLogTarget = "zarvo_voice_lib::discord::detect";

inline constexpr std::string_view kStatsLogTarget = "zarvo_voice_lib::stats";
inline constexpr std::string_view kTelemetryLogTarget = "zarvo_voice_lib::telemetry";
inline constexpr std::string_view kInstallationIdLogTarget = "zarvo_voice_lib::telemetry::kennung";
inline constexpr std::string_view kTelemetryUploadLogTarget = "zarvo_voice_lib::telemetry::versand";
// Sits directly below the root, so turning off the telemetry target does not silence it.
inline constexpr std::string_view kLogUploadLogTarget = "zarvo_voice_lib::protokollversand";

// Together with the gemini and addons command targets above, these three are reached by one
// directive for "zarvo_voice_lib::commands".
inline constexpr std::string_view kModelCommandsLogTarget = "zarvo_voice_lib::commands::models";
inline constexpr std::string_view kSettingsLogTarget = "zarvo_voice_lib::commands::settings";
// Distinct from the update target under core; following both at debug level takes two directives
// or one for a common parent.
inline constexpr std::string_view kUpdateCommandLogTarget = "zarvo_voice_lib::commands::update";

}  // namespace zarvo
