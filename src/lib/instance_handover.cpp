/*
 * Holds both ends of the exchange between two starts. The starting side picks a request word from
 * its arguments and sends it through the platform's single instance; the running side looks the
 * word up in a command table and turns the command's bool into an answer word. Remote switches use
 * the same channel, but end in an exit code and a message where a plain start gets a seat or
 * learns that it was taken over. Key requests go through RemoteKeys and are refused until a sender
 * is connected there.
 */
#include "lib/instance_handover.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/log.hpp"
#include "lib/setup.hpp"
#include "tray/main_window.hpp"

namespace zarvo::lib {

std::string_view instance_request(const std::vector<std::string>& args) {
  return started_hidden(args) ? kPresentRequest : kShowRequest;
}

std::optional<RemoteSwitch> remote_switch(const std::vector<std::string>& args) {
  // The program path is no switch.
  for (std::size_t i = 1; i < args.size(); ++i) {
    // The order of the arguments decides, not that of the table: with two switches given, the one
    // further left wins and the other is ignored.
    const auto found = std::ranges::find(kRemoteSwitches, args[i], &RemoteSwitch::option);
    if (found != kRemoteSwitches.end()) return *found;
  }
  return std::nullopt;
}

void RemoteKeys::connect(hotkey::HotkeyEventSender send) {
  std::lock_guard lock(mutex_);
  send_ = std::move(send);
}

bool RemoteKeys::press(hotkey::HotkeyEvent event) const {
  hotkey::HotkeyEventSender send;
  {
    std::lock_guard lock(mutex_);
    // The copy lets the sender run after the lock is released, so a slow sender, or one that calls
    // connect() itself, does not hold up this mutex.
    send = send_;
  }
  if (!send) return false;
  // Set only once a sender exists, so presses refused before the set-up connects one do not count
  // as called.
  called_.store(true);
  send(event);
  return true;
}

InstanceCommands running_program_commands(std::shared_ptr<platform::Desktop> desktop,
                                          std::shared_ptr<const RemoteKeys> keys) {
  InstanceCommands commands;
  commands.emplace(kShowRequest, [desktop] {
    // The command returns true once the job is posted, so the second start may read "ok" before
    // the window shows.
    desktop->post([desktop] { tray::show_main_window(*desktop); });
    return true;
  });
  commands.emplace(kPresentRequest, [] { return true; });
  for (const RemoteSwitch& remote : kRemoteSwitches) {
    commands.emplace(remote.request, [keys, event = remote.event] { return keys->press(event); });
  }
  return commands;
}

std::string answer_instance_request(const InstanceCommands& commands, std::string_view request) {
  const auto found = commands.find(request);
  if (found == commands.end()) {
    log::warn(kLibLogTarget, "Unbekannte Anfrage eines zweiten Starts", {{"befehl", request}});
    return std::string(kUnknownAnswer);
  }
  log::info(kLibLogTarget, "Anfrage eines zweiten Starts", {{"befehl", request}});
  if (found->second()) return std::string(kDoneAnswer);
  log::warn(kLibLogTarget, "Anfrage eines zweiten Starts abgelehnt, es läuft kein Diktat", {{"befehl", request}});
  return std::string(kRefusedAnswer);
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

RemoteOutcome send_remote_switch(platform::SingleInstance* instance, const RemoteSwitch& remote) {
  if (instance == nullptr) {
    return {kRemoteNotRunning,
            fmt::format("Zarvo Dedev ist nicht erreichbar: XDG_RUNTIME_DIR ist nicht gesetzt, „{}“ wurde nicht "
                        "übergeben.",
                        remote.option)};
  }
  const auto answer = instance->send_to_running(remote.request);
  if (!answer) {
    return {kRemoteNotRunning, fmt::format("Zarvo Dedev ist nicht erreichbar ({}), „{}“ wurde nicht übergeben.",
                                           answer.error().message(), remote.option)};
  }
  // The outer result tells whether asking worked, the inner optional whether a running program
  // answered.
  if (!*answer) {
    return {
        kRemoteNotRunning,
        fmt::format("Zarvo Dedev läuft nicht, „{}“ wurde nicht übergeben. Starte zuerst das Programm.", remote.option)};
  }
  // The default outcome is exit code 0 without a message.
  if (**answer == kDoneAnswer) return {};
  if (**answer == kRefusedAnswer) {
    return {kRemoteRefused, fmt::format("Zarvo Dedev hat „{}“ abgelehnt: das Diktat ist nicht bereit (noch beim "
                                        "Start, oder ohne Texteingabe).",
                                        remote.option)};
  }
  // Any other answer lands here, kUnknownAnswer included, and shares exit code 2 with a refusal.
  return {kRemoteRefused, fmt::format("Zarvo Dedev kennt „{}“ nicht (Antwort „{}“): läuft eine ältere Fassung?",
                                      remote.option, **answer)};
}

}  // namespace zarvo::lib
