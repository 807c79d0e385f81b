/*
 * Holds the fixed list of commands in one compile-time array and answers lookups by name over it.
 * The dispatcher asks for an entry at registration and again at each call: the mode decides
 * between running at once and spawning a task, and the parameter list tells take_params() what to
 * take and in which order. The array is constant with static storage, so it is read without a
 * lock, and pointers to entries and views of their names stay valid until the program ends. The
 * dispatcher relies on that for its map keys and its tasks.
 */
#include "lib/dispatcher/command_table.hpp"

#include <algorithm>

namespace zarvo::lib {
namespace {

// The handler runs inside invoke(), so it holds the delivering thread until it returns. The mode
// must also agree with the registration: register_async() for "get_settings" fails, since that
// entry is marked S.
constexpr auto S = CommandMode::sync;
// Even the arguments are converted inside the task here. Changing an entry from S to A means
// moving its handler to register_async() as well; otherwise its registration fails and invoke()
// answers the command with the not-found text.
constexpr auto A = CommandMode::async;

// Handlers pass the same string to state() or shared_state(). A rename here must be repeated
// there, because a mismatch is not found at compile time but throws when the command is called.
constexpr Param st(std::string_view name) { return {name, ParamType::managed_state}; }
constexpr Param text(std::string_view name) { return {name, ParamType::text}; }
// Handlers read this one with CommandArgs::optional_text(). The variant keeps std::string and
// std::optional<std::string> apart, and std::get throws when asked for the alternative it does not
// hold.
constexpr Param optional_text(std::string_view name) { return {name, ParamType::optional_text}; }
constexpr Param boolean(std::string_view name) { return {name, ParamType::boolean}; }

// States before arguments, except where a handler declares its argument
// first (the add-on installation and update commands, the log upload).
constexpr std::array kCommands{
    // Session, window and shell
    CommandSpec{"stop_session", S, {st("session")}},
    CommandSpec{"cancel_session", S, {st("session")}},
    CommandSpec{"reset_session", S, {st("state")}},
    CommandSpec{"get_session_state", S, {st("state")}},
    CommandSpec{"debug_set_state", S, {st("state"), {"next", ParamType::session_state}}},
    CommandSpec{"bearbeiten_ausfuehren", S, {st("state"), st("session"), text("anweisung")}},
    CommandSpec{"bearbeiten_abbrechen", S, {st("state")}},
    CommandSpec{"hide_window", S, {}},
    CommandSpec{"set_voicebar_klickzone", S, {st("zone"), {"rechteck", ParamType::optional_rechteck}}},
    CommandSpec{"get_app_info", S, {}},
    CommandSpec{"get_models", S, {st("speech")}},
    CommandSpec{"get_nachbearbeitung_verlauf", S, {st("llm")}},
    CommandSpec{"get_letztes_diktat_stand", S, {st("state")}},
    CommandSpec{"start_input_monitor", A, {st("state"), st("monitor"), optional_text("device")}},
    CommandSpec{"stop_input_monitor", S, {st("monitor")}},
    CommandSpec{"play_signal_tone_set", S, {{"set", ParamType::signal_tone_set}}},
    CommandSpec{"check_update", A, {}},
    CommandSpec{"install_update", A, {st("state")}},
    CommandSpec{"validate_hotkey", S, {text("combo")}},
    CommandSpec{"capture_hotkey", S, {boolean("active")}},
    CommandSpec{"get_hotkey_way", S, {st("state")}},
    CommandSpec{"get_desktop_shortcuts", S, {}},
    CommandSpec{"set_desktop_shortcuts", A, {st("state"), boolean("enter")}},
    CommandSpec{"get_insertion_way", S, {}},
    // Settings, audio, models, CUDA runtime and hardware
    CommandSpec{"get_settings", S, {st("state")}},
    CommandSpec{"save_settings", S, {st("state"), st("stats"), st("llm"), {"settings", ParamType::settings}}},
    CommandSpec{"reset_settings", S, {st("state"), st("stats")}},
    CommandSpec{"get_audio_devices", A, {}},
    CommandSpec{"get_vad_model", S, {st("speech")}},
    CommandSpec{"get_engine_status", S, {st("speech")}},
    CommandSpec{"download_model", A, {st("speech"), text("id")}},
    CommandSpec{"cancel_model_download", S, {st("speech")}},
    CommandSpec{"verify_model", A, {st("speech"), text("id")}},
    CommandSpec{"delete_model", A, {st("speech"), text("id")}},
    CommandSpec{"load_engine", A, {st("state"), st("speech")}},
    CommandSpec{"unload_engine", S, {st("speech")}},
    CommandSpec{"get_cuda_status", S, {st("state"), st("cuda")}},
    CommandSpec{"install_cuda_runtime", A, {st("cuda")}},
    CommandSpec{"cancel_cuda_install", S, {st("cuda")}},
    CommandSpec{"remove_cuda_runtime", S, {st("cuda")}},
    CommandSpec{"get_hardware", S, {}},
    // Post-processing
    CommandSpec{"set_gemini_key", A, {text("key")}},
    CommandSpec{"has_gemini_key", A, {}},
    CommandSpec{"list_gemini_models", A, {st("llm")}},
    CommandSpec{"set_openrouter_key", A, {text("key")}},
    CommandSpec{"has_openrouter_key", A, {}},
    CommandSpec{"list_openrouter_models", A, {st("llm")}},
    CommandSpec{"set_openai_key", A, {text("key")}},
    CommandSpec{"has_openai_key", A, {}},
    CommandSpec{"list_openai_models", A, {st("state"), st("llm")}},
    CommandSpec{"test_gemini", A, {st("state"), st("llm"), text("sample")}},
    CommandSpec{"letztes_diktat_vergessen", S, {st("state")}},
    CommandSpec{"nachbessern", A, {st("state"), st("llm"), text("auftrag"), optional_text("anweisung")}},
    CommandSpec{"get_antigravity_status", S, {}},
    CommandSpec{"list_antigravity_models", A, {}},
    CommandSpec{"get_codex_status", S, {}},
    CommandSpec{"list_codex_models", S, {}},
    CommandSpec{"get_codex_limits", A, {}},
    // Statistics, telemetry, log upload, Discord and add-ons
    CommandSpec{"get_usage_stats", S, {st("stats")}},
    CommandSpec{"reset_usage_stats", A, {st("stats")}},
    CommandSpec{"get_telemetry_info", S, {st("telemetry")}},
    CommandSpec{"start_telemetry", S, {st("telemetry")}},
    CommandSpec{"delete_telemetry_data", A, {st("telemetry")}},
    CommandSpec{"protokoll_senden", A, {st("state"), optional_text("notiz"), text("bericht")}},
    CommandSpec{"protokoll_zuruecknehmen", A, {text("code")}},
    CommandSpec{"get_discord_status", A, {st("state"), st("discordService")}},
    CommandSpec{"test_discord_hotkey", S, {st("state")}},
    CommandSpec{"set_discord_client_secret", A, {text("secret")}},
    CommandSpec{"has_discord_secret", A, {}},
    CommandSpec{"link_discord", A, {st("state"), st("discordService")}},
    CommandSpec{"unlink_discord", A, {st("discordService")}},
    CommandSpec{"set_discord_mute", A, {st("state"), st("discordService"), boolean("mute")}},
    CommandSpec{"list_addons", A, {st("state"), st("addons")}},
    CommandSpec{"parse_addon_source", S, {text("source")}},
    CommandSpec{"install_addon", A, {text("source"), st("state"), st("addons")}},
    CommandSpec{"check_addon_update", A, {text("id"), st("state"), st("addons")}},
    CommandSpec{"uninstall_addon", A, {text("id"), st("state"), st("addons")}},
    CommandSpec{"sync_addons", A, {st("state"), st("addons")}},
    CommandSpec{"addon_view", A, {st("state"), st("addons"), text("id")}},
    CommandSpec{"addon_view_action", A, {st("state"), st("addons"), text("id"), text("action"), optional_text("item")}},
};

}  // namespace

// The span covers as many entries as the initialiser lists. Each entry has room for kMaxParams = 5
// parameters, which addon_view_action fills exactly (state, addons, id, action, item); a sixth
// would index past param_slots during constant evaluation and stop the build.
std::span<const CommandSpec> command_table() { return kCommands; }

// A linear search that returns the first match, so a second entry of the same name would not be
// reached. The result is null for an unknown name and has to be tested before use.
const CommandSpec* find_command(std::string_view name) {
  const auto* found =
      std::find_if(kCommands.begin(), kCommands.end(), [name](const CommandSpec& spec) { return spec.name == name; });
  return found == kCommands.end() ? nullptr : found;
}

}  // namespace zarvo::lib
