#pragma once
// The post-processing state of one program run: the three HTTP clients,
// built once at start and shared by every run, warm-up and model list, the
// history ring, and what they need around them (the credential store, the
// providers' addresses, the runtime for the warm-up tasks). Registered as
// the managed state "llm".

#include <asio.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/http/client.hpp"
#include "llm/antigravity_vorheizen.hpp"
#include "llm/gemini.hpp"
#include "llm/openrouter.hpp"
#include "llm/post_processor.hpp"
#include "llm/settings_warm_up.hpp"
#include "llm/verlauf.hpp"
#include "platform/credential_store.hpp"

namespace zarvo::llm {

struct LlmUmgebung {
  std::shared_ptr<platform::CredentialStore> store{};
  // Where the warm-up tasks run.
  asio::any_io_executor executor{};
  // The providers' API bases (scheme, host and path prefix); the program
  // keeps the public ones, tests point them at loopback servers.
  std::string gemini_basis = std::string(kGeminiBasis);
  std::string openrouter_basis = std::string(kOpenRouterBasis);
  // Certificate authorities to trust instead of the system's (tests).
  std::optional<std::filesystem::path> ca_file{};
};

// None where a client could not be built: its provider is skipped until the
// next start.
struct HttpClients {
  std::shared_ptr<const http::Client> gemini{};
  std::shared_ptr<const http::Client> openrouter{};
  std::shared_ptr<const http::Client> eigener_dienst{};
};

class LlmClients final : public PostProcessor, public SettingsWarmUp, public std::enable_shared_from_this<LlmClients> {
 public:
  LlmClients(LlmUmgebung umgebung, HttpClients clients);

  asio::awaitable<Nachbearbeitung> nachbearbeiten_diktat(std::string text, core::Settings settings,
                                                         Auftrag auftrag) override;
  asio::awaitable<Nachbearbeitung> nachbearbeiten_auftrag(Auftrag auftrag, std::string text, std::string anweisung,
                                                          core::Settings settings) override;
  VerlaufEintrag eintrag_uebersprungen(const core::Settings& settings, Auftrag auftrag,
                                       std::string_view grund) override;
  void verlauf_anhaengen(VerlaufEintrag eintrag) override;
  void vorwaermen_starten(core::Settings settings) override;
  // Both refill the pre-warm slot in a task of their own.
  void vorheizen_nach_diktat(core::Settings settings) override;
  void spawn(core::Settings saved) override;
  // The same at the program's start.
  void vorheizen_beim_start(core::Settings settings);

  const HttpClients& clients() const { return clients_; }
  const LlmUmgebung& umgebung() const { return umgebung_; }
  const Verlauf& verlauf() const { return verlauf_; }
  // Shared by every run; only its own lock guards it.
  VorheizSlot& vorgeheizt() const { return *vorgeheizt_; }

 private:
  void vorheizen_spawnen(core::Settings settings);

  std::unique_ptr<VorheizSlot> vorgeheizt_ = std::make_unique<VorheizSlot>();
  LlmUmgebung umgebung_;
  HttpClients clients_;
  Verlauf verlauf_;
};

// The client settings every provider shares: user agent, 3 s to connect,
// idle connections kept 600 s, TCP keep-alive every 30 s.
http::ClientOptions llm_client_options(const LlmUmgebung& umgebung);

// Builds the three clients (Gemini, OpenRouter, own service); one that
// cannot be built is logged and stays absent.
std::shared_ptr<LlmClients> llm_clients_erstellen(LlmUmgebung umgebung);

}  // namespace zarvo::llm
