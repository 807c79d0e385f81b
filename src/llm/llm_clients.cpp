#include "llm/llm_clients.hpp"

#include <chrono>
#include <exception>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "llm/nachbearbeiten.hpp"
#include "llm/vorwaermen.hpp"

namespace zarvo::llm {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<const http::Client> build_client(const http::ClientOptions& options, std::string_view failure) {
  try {
    return std::make_shared<const http::Client>(options);
  } catch (const std::exception& error) {
    const AppError failed = AppError::internal(std::string("HTTP-Client nicht erstellbar: ") + error.what());
    log::error(kLlmLogTarget, failure, {{"error", failed}});
    return nullptr;
  }
}

}  // namespace

LlmClients::LlmClients(LlmUmgebung umgebung, HttpClients clients)
    : umgebung_(std::move(umgebung)), clients_(std::move(clients)) {}

asio::awaitable<Nachbearbeitung> LlmClients::nachbearbeiten_diktat(std::string text, core::Settings settings,
                                                                   Auftrag auftrag) {
  auto run = llm::nachbearbeiten_diktat(*this, std::move(text), std::move(settings), auftrag);
  co_return co_await std::move(run);
}

asio::awaitable<Nachbearbeitung> LlmClients::nachbearbeiten_auftrag(Auftrag auftrag, std::string text,
                                                                    std::string anweisung, core::Settings settings) {
  auto run = llm::nachbearbeiten_auftrag(*this, auftrag, std::move(text), std::move(anweisung), std::move(settings));
  co_return co_await std::move(run);
}

VerlaufEintrag LlmClients::eintrag_uebersprungen(const core::Settings& settings, Auftrag auftrag,
                                                 std::string_view grund) {
  return llm::eintrag_uebersprungen(settings, auftrag, grund);
}

void LlmClients::verlauf_anhaengen(VerlaufEintrag eintrag) { verlauf_.anhaengen(std::move(eintrag)); }

void LlmClients::vorwaermen_starten(core::Settings settings) {
  asio::co_spawn(asio::make_strand(umgebung_.executor),
                 nachbearbeiter_vorwaermen(std::move(settings), shared_from_this()), asio::detached);
}

void LlmClients::vorheizen_nach_diktat(core::Settings settings) { vorheizen_spawnen(std::move(settings)); }
void LlmClients::spawn(core::Settings saved) { vorheizen_spawnen(std::move(saved)); }
void LlmClients::vorheizen_beim_start(core::Settings settings) { vorheizen_spawnen(std::move(settings)); }

void LlmClients::vorheizen_spawnen(core::Settings settings) {
  // Without a runtime (a state built for a command alone) no process can be
  // kept, so there is nothing to refill.
  if (!umgebung_.executor) return;
  asio::co_spawn(
      asio::make_strand(umgebung_.executor),
      [](core::Settings settings, std::shared_ptr<LlmClients> clients) -> asio::awaitable<void> {
        co_await antigravity_vorheizen(std::nullopt, clients->vorgeheizt(), settings);
      }(std::move(settings), shared_from_this()),
      asio::detached);
}

http::ClientOptions llm_client_options(const LlmUmgebung& umgebung) {
  http::ClientOptions options;
  options.user_agent = "Zarvo Dedev/0.1.6";
  options.connect_timeout = std::chrono::milliseconds(3s);
  options.idle_connection_lifetime = 600s;
  options.tcp_keepalive = 30s;
  // With the pool's long idle lifetime, the keep-alives keep the connection
  // the warm-up opened usable for the request that follows.
  options.http2_ping_interval = 30s;
  options.ca_file = umgebung.ca_file;
  return options;
}

std::shared_ptr<LlmClients> llm_clients_erstellen(LlmUmgebung umgebung) {
  const auto options = llm_client_options(umgebung);
  HttpClients clients{
      .gemini = build_client(options, "Gemini-Client nicht erstellbar, Nachbearbeitung entfällt"),
      .openrouter = build_client(options, "OpenRouter-Client nicht erstellbar, dieser Weg entfällt"),
      .eigener_dienst = build_client(options, "Client für den eigenen Dienst nicht erstellbar, dieser Weg entfällt"),
  };
  return std::make_shared<LlmClients>(std::move(umgebung), std::move(clients));
}

}  // namespace zarvo::llm
