/*
 * Keeps the post-processing state and forwards calls to the free functions that do the work,
 * handing them the shared access bundle. The HTTP clients are built from one set of options, and
 * one that fails to build is left null while the others go on. Warm-up and refill run as detached
 * tasks that share ownership of the state. An instance therefore has to be held by a shared_ptr
 * before such a task is started, as the factory at the end does.
 */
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

// Turns an exception from the constructor into a log entry and a null pointer, so a failure here
// does not keep the other clients from being built.
std::shared_ptr<const http::Client> http_client_erstellen(const http::ClientOptions& options,
                                                          std::string_view failure) {
  try {
    return std::make_shared<const http::Client>(options);
  } catch (const std::exception& error) {
    const AppError failed = AppError::internal(std::string("HTTP-Client nicht erstellbar: ") + error.what());
    log::error(kLlmLogTarget, failure, {{"error", failed}});
    return nullptr;
  }
}

// The refill after a request: a process of any age that still fits stays.
asio::awaitable<void> vorheizen_ohne_altersgrenze(const Anbieterzugang& zugang, core::Settings einstellungen) {
  co_await antigravity_vorheizen(std::nullopt, *zugang.vorgeheizt, einstellungen);
}

}  // namespace

// Fields of the bundle not named here take their defaults. `vorgeheizt` is one of them and is
// dereferenced by the refill and by its accessor, so its default must not be null.
LlmClients::LlmClients(LlmUmgebung umgebung, HttpClients clients)
    : zugang_{.umgebung = std::move(umgebung), .clients = std::move(clients)} {}

asio::awaitable<Nachbearbeitung> LlmClients::nachbearbeiten_diktat(std::string rohtext, core::Settings einstellungen,
                                                                   Auftrag auftrag) {
  // The `llm::` prefix is needed: inside the class the plain name finds the member function, which
  // hides the free function of the same name.
  auto run = llm::nachbearbeiten_diktat(zugang_, std::move(rohtext), std::move(einstellungen), auftrag);
  co_return co_await std::move(run);
}

asio::awaitable<Nachbearbeitung> LlmClients::nachbearbeiten_auftrag(Auftrag auftrag, std::string text,
                                                                    std::string anweisung,
                                                                    core::Settings einstellungen) {
  auto run =
      llm::nachbearbeiten_auftrag(zugang_, auftrag, std::move(text), std::move(anweisung), std::move(einstellungen));
  co_return co_await std::move(run);
}

VerlaufEintrag LlmClients::eintrag_uebersprungen(const core::Settings& einstellungen, Auftrag auftrag,
                                                 std::string_view grund) {
  return llm::eintrag_uebersprungen(einstellungen, auftrag, grund);
}

void LlmClients::verlauf_anhaengen(VerlaufEintrag eintrag) { verlauf_.anhaengen(std::move(eintrag)); }

void LlmClients::vorwaermen_starten(core::Settings einstellungen) {
  spawn_detached(std::move(einstellungen), nachbearbeiter_vorwaermen);
}

void LlmClients::vorheizen_nach_diktat(core::Settings einstellungen) { vorheizen_spawnen(std::move(einstellungen)); }
void LlmClients::spawn(core::Settings saved) { vorheizen_spawnen(std::move(saved)); }
void LlmClients::vorheizen_beim_start(core::Settings einstellungen) { vorheizen_spawnen(std::move(einstellungen)); }

void LlmClients::vorheizen_spawnen(core::Settings einstellungen) {
  // Without a runtime (a state built for a command alone) no process can be
  // kept, so there is nothing to refill.
  if (!zugang_.umgebung.executor) return;
  spawn_detached(std::move(einstellungen), vorheizen_ohne_altersgrenze);
}

// The lambda captures nothing because the closure is a temporary that is gone when this call
// returns. Its parameters live in the coroutine frame until the task ends, and `owner` among them
// keeps the bundle valid. `shared_from_this` throws if no shared_ptr owns the object. Each task
// gets a new strand, so its own steps do not overlap, while two tasks may run side by side. With
// `asio::detached` nobody receives the outcome, so a task must report its own failures.
void LlmClients::spawn_detached(core::Settings einstellungen, BackgroundTask task) {
  // The task holds the state, so the bundle it borrows outlives it.
  asio::co_spawn(
      asio::make_strand(zugang_.umgebung.executor),
      [](BackgroundTask task, core::Settings einstellungen,
         std::shared_ptr<const LlmClients> owner) -> asio::awaitable<void> {
        co_await task(owner->zugang(), std::move(einstellungen));
      }(task, std::move(einstellungen), shared_from_this()),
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
  // Has to be read before `umgebung` is moved into the new object below.
  const auto options = llm_client_options(umgebung);
  HttpClients clients{
      .gemini = http_client_erstellen(options, "Gemini-Client nicht erstellbar, Nachbearbeitung entfällt"),
      .openrouter = http_client_erstellen(options, "OpenRouter-Client nicht erstellbar, dieser Weg entfällt"),
      .eigener_dienst =
          http_client_erstellen(options, "Client für den eigenen Dienst nicht erstellbar, dieser Weg entfällt"),
  };
  return std::make_shared<LlmClients>(std::move(umgebung), std::move(clients));
}

}  // namespace zarvo::llm
