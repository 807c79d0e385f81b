#include "lib/instance_handover.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "lib/setup.hpp"
#include "tray/main_window.hpp"

namespace zarvo::lib {

std::string_view instance_request(const std::vector<std::string>& args) {
  return started_hidden(args) ? kPresentRequest : kShowRequest;
}

InstanceCommands running_program_commands(std::shared_ptr<platform::Desktop> desktop) {
  InstanceCommands commands;
  commands.emplace(kShowRequest, [desktop] { desktop->post([desktop] { tray::show_main_window(*desktop); }); });
  commands.emplace(kPresentRequest, [] {});
  return commands;
}

std::string answer_instance_request(const InstanceCommands& commands, std::string_view request) {
  const auto found = commands.find(request);
  if (found == commands.end()) {
    log::warn(kLibLogTarget, "Unbekannte Anfrage eines zweiten Starts", {{"befehl", request}});
    return std::string(kUnknownAnswer);
  }
  log::info(kLibLogTarget, "Anfrage eines zweiten Starts", {{"befehl", request}});
  found->second();
  return std::string(kDoneAnswer);
}

InstanceStart claim_instance(platform::SingleInstance* instance, std::string_view request) {
  if (instance == nullptr) {
    log::warn(kLibLogTarget, "Kein Laufzeitverzeichnis (XDG_RUNTIME_DIR), ein zweiter Start wird nicht erkannt");
    return {};
  }
  auto claim = instance->claim_or_send(request);
  if (!claim) {
    log::error(kLibLogTarget, "Prüfung auf ein laufendes Programm fehlgeschlagen, der Start geht weiter",
               {{"error", claim.error()}});
    return {};
  }
  if (claim->answer) {
    log::info(kLibLogTarget, "Das Programm läuft bereits, dieser Start übergibt und endet",
              {{"befehl", request}, {"antwort", *claim->answer}});
    return {.handed_over = true, .seat = nullptr};
  }
  return {.handed_over = false, .seat = std::move(claim->seat)};
}

}  // namespace zarvo::lib
