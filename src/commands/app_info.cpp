#include "commands/app_info.hpp"

#include <nlohmann/json.hpp>

#include "base/log_dir.hpp"
#include "hardware/hardware_info.hpp"

namespace zarvo::commands {
namespace {

nlohmann::ordered_json features() {
  return {{"hotkey", true},        {"audio", true},   {"transcription", true},
          {"textInjection", true}, {"gemini", false}, {"discord", true}};
}

}  // namespace

std::string get_app_info(std::string_view version, const hotkey::HookStatus& hook) {
  const auto folder = log::log_dir();
  nlohmann::ordered_json info;
  info["version"] = version;
  info["name"] = "Zarvo Dedev";
  info["compiledBackend"] = hardware::compiled_backend();
  info["debugBuild"] = false;
  info["hotkeyActive"] = hook.thread_id.load() != 0;
  info["hotkeyEventsSeen"] = hook.events_seen.load();
  // A folder name that is no valid text has its bad bytes replaced.
  info["logDir"] = folder ? nlohmann::ordered_json(folder->string()) : nlohmann::ordered_json(nullptr);
  info["features"] = features();
  return info.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace zarvo::commands
