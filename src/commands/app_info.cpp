/*
 * Writes one JSON object member by member, so the order of the calls is the order of the keys. The
 * hook's figures are loaded at the moment of the call.
 */
#include "commands/app_info.hpp"

#include "base/json_writer.hpp"
#include "base/log_dir.hpp"
#include "hardware/hardware_info.hpp"

namespace zarvo::commands {
namespace {

void write_features(json::Writer& out) {
  out.begin_object();
  // One element has to name std::pair, since a list of bare braces has no type to deduce. The
  // names decay to const char*, so texts of different lengths fit one list.
  for (const auto& [name, on] : {std::pair{"hotkey", true},
                                 {"audio", true},
                                 {"transcription", true},
                                 {"textInjection", true},
                                 {"gemini", false},
                                 {"discord", true}}) {
    out.member(name, on);
  }
  out.end_object();
}

}  // namespace

std::string get_app_info(std::string_view version, const hotkey::HookStatus& hook) {
  const auto folder = log::log_dir();
  json::Writer info;
  info.begin_object();
  info.member("version", version);
  info.member("name", "Zarvo Dedev");
  info.member("compiledBackend", hardware::compiled_backend());
  info.member("debugBuild", false);
  // A thread id of 0 stands for a hook that is not running.
  info.member("hotkeyActive", hook.thread_id.load() != 0);
  info.member("hotkeyEventsSeen", hook.events_seen.load());
  // A folder name that is no valid text has its bad bytes replaced.
  info.member("logDir", folder ? std::optional(folder->string()) : std::nullopt);
  // The key must come directly before write_features, whose object becomes its value.
  info.key("features");
  write_features(info);
  info.end_object();
  return info.take();
}

}  // namespace zarvo::commands
