// The dictation session with the real post-processor against a loopback
// fake of the own OpenAI-compatible service.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "llm/llm_clients.hpp"
#include "platform/fake/memory_credential_store.hpp"
#include "session/session_actor.hpp"
#include "support/fake_http_server.hpp"
#include "support/session_fakes.hpp"

namespace zarvo::session {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;
using testing::session::SessionWorld;

// Connects a SessionActor with real LlmClients to the loopback service, while audio, recognition
// and insertion stay fakes. The members depend on their order: llm needs the world's executor, and
// the actor's initialiser reads both world and llm, so it comes last.
class PostProcessingSession : public ::testing::Test {
 protected:
  PostProcessingSession() {
    auto settings = world.app_state->settings.copy();
    settings.mode = core::ProcessingMode::ai_enhanced;
    settings.gemini.enabled = true;
    settings.gemini.provider = core::Anbieter::openai_compatible;
    settings.gemini.openai_base_url = service.url("/v1");
    settings.gemini.openai_model = "lokal";
    world.app_state->settings.replace(std::move(settings));
    // Answers the request for the models, which would otherwise meet a route the fake doesn't
    // know. It counts towards request_count().
    service.on("GET", "/v1/models", FakeResponse::json("{}"));
  }

  // Runs the world until `done` holds or nothing happens for a while.
  template <class Done>
  void run_until(Done done) {
    // Real time, since the answers come over a socket. Running out of it isn't reported here; the
    // assertions after the call then fail.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      // An io_context that ran out of work stays stopped, and without the restart the next run_for
      // would return at once.
      world.io.restart();
      world.io.run_for(std::chrono::milliseconds(5));
    }
  }
  void send(SessionEvent event) { asio::co_spawn(world.io, actor.handle(event), asio::detached); }
  // Speaks half a second, 8000 samples, and lets go of the key. The wait for the recording
  // matters, because a release in idle does nothing. It returns with the release merely spawned,
  // so the caller has to run the world on.
  void dictate() {
    send(SessionEvent::HotkeyPressed);
    run_until([&] { return world.state() == core::SessionState::recording; });
    world.audio->batches->push_back(std::vector<float>(8000, 0.1F));
    send(SessionEvent::HotkeyReleased);
  }
  // Swaps the fake language model for the real clients before the actor is built from the
  // services.
  std::shared_ptr<SessionServices> services_with_real_llm() {
    auto services = world.services();
    services->llm = llm;
    return services;
  }

  FakeHttpServer service;
  SessionWorld world;
  std::shared_ptr<llm::LlmClients> llm = llm::llm_clients_erstellen(
      {.store = std::make_shared<platform::MemoryCredentialStore>(), .executor = world.io.get_executor()});
  SessionActor actor{services_with_real_llm()};
};

TEST_F(PostProcessingSession, TheServicesAnswerIsInsertedAndKeptInTheHistory) {
  service.on("POST", "/v1/chat/completions",
             FakeResponse::json(R"({"choices":[{"message":{"content":"Hallo, Welt!"}}]})"));
  dictate();
  // Waits for the text and for idle together, so the history is read after the dictation has come
  // to its end.
  run_until([&] { return !world.text_target->inserted.empty() && world.state() == core::SessionState::idle; });
  EXPECT_EQ(world.text_target->inserted, std::vector<std::string>{"Hallo, Welt!"});
  const auto history = nlohmann::json::parse(llm->verlauf().als_json());
  ASSERT_EQ(history.size(), 1U);
  EXPECT_EQ(history[0]["ergebnis"], "übernommen");
  EXPECT_EQ(history[0]["anbieter"], "openai_compatible");
}

TEST_F(PostProcessingSession, TheSkipKeyDuringASlowProviderInsertsTheRawText) {
  auto held = FakeResponse::json(R"({"choices":[{"message":{"content":"zu spät"}}]})");
  // The server keeps this answer back until release_held(), which holds the session in
  // post-processing.
  held.held = true;
  service.on("POST", "/v1/chat/completions", held);
  dictate();
  // Two requests are the one for the models and the completion. Pressing before the completion is
  // under way wouldn't test the skip of a running request.
  run_until([&] { return service.request_count() >= 2; });
  ASSERT_EQ(world.state(), core::SessionState::post_processing);
  send(SessionEvent::HotkeyPressed);
  run_until([&] { return !world.text_target->inserted.empty() && world.state() == core::SessionState::idle; });
  // Let go after the wait for the raw text, so the insertion can't have depended on the late
  // answer.
  service.release_held();
  EXPECT_EQ(world.text_target->inserted, std::vector<std::string>{"Hallo Welt."});
  const auto history = nlohmann::json::parse(llm->verlauf().als_json());
  ASSERT_EQ(history.size(), 1U);
  EXPECT_EQ(history[0]["ergebnis"], "übersprungen");
  EXPECT_EQ(history[0]["grund"], "Tastendruck");
}

}  // namespace
}  // namespace zarvo::session
