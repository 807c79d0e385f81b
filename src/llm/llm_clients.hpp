#pragma once
// The post-processing state of one program run: what the runs reach the
// providers through (the three HTTP clients, built once at start and shared
// by every run, warm-up and model list, the credential store, the
// providers' addresses, the pre-warm slot), the history ring and the
// runtime for the warm-up tasks. Registered as the managed state "llm".

#include <asio.hpp>

#include <memory>
#include <string_view>

#include "base/http/client.hpp"
#include "llm/anbieterzugang.hpp"
#include "llm/post_processor.hpp"
#include "llm/settings_warm_up.hpp"
#include "llm/verlauf.hpp"

namespace zarvo::llm {

class LlmClients final : public PostProcessor, public SettingsWarmUp, public std::enable_shared_from_this<LlmClients> {
 public:
  LlmClients(LlmUmgebung umgebung, HttpClients clients);

  asio::awaitable<Nachbearbeitung> nachbearbeiten_diktat(std::string rohtext, core::Settings einstellungen,
                                                         Auftrag auftrag) override;
  asio::awaitable<Nachbearbeitung> nachbearbeiten_auftrag(Auftrag auftrag, std::string text, std::string anweisung,
                                                          core::Settings einstellungen) override;
  VerlaufEintrag eintrag_uebersprungen(const core::Settings& einstellungen, Auftrag auftrag,
                                       std::string_view grund) override;
  void verlauf_anhaengen(VerlaufEintrag eintrag) override;
  void vorwaermen_starten(core::Settings einstellungen) override;
  // Both refill the pre-warm slot in a task of their own.
  void vorheizen_nach_diktat(core::Settings einstellungen) override;
  void spawn(core::Settings saved) override;
  // The same at the program's start.
  void vorheizen_beim_start(core::Settings einstellungen);

  const Anbieterzugang& zugang() const { return zugang_; }
  const HttpClients& clients() const { return zugang_.clients; }
  const LlmUmgebung& umgebung() const { return zugang_.umgebung; }
  const Verlauf& verlauf() const { return verlauf_; }
  VorheizSlot& vorgeheizt() const { return *zugang_.vorgeheizt; }

 private:
  using BackgroundTask = asio::awaitable<void> (*)(const Anbieterzugang&, core::Settings);

  void vorheizen_spawnen(core::Settings einstellungen);
  // Starts `task` detached on a strand of its own.
  void spawn_detached(core::Settings einstellungen, BackgroundTask task);

  Anbieterzugang zugang_;
  Verlauf verlauf_;
};

// The client settings every provider shares: user agent, 3 s to connect,
// idle connections kept 600 s, TCP keep-alive every 30 s.
http::ClientOptions llm_client_options(const LlmUmgebung& umgebung);

// Builds the three clients (Gemini, OpenRouter, own service); one that
// cannot be built is logged and stays absent.
std::shared_ptr<LlmClients> llm_clients_erstellen(LlmUmgebung umgebung);

}  // namespace zarvo::llm
