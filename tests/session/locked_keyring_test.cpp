// A keyring that waits for the user's unlock while a dictation with
// post-processing runs and the settings page asks for the Discord status:
// every keyring call waits in its queue on the blocking pool, and the
// session, its skip key and the page's other commands go on answering. The
// test thread runs the tasks marked as a runtime thread, so any call that
// blocks on it aborts the test.
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/thread_role.hpp"
#include "commands/discord.hpp"
#include "commands/nachbearbeitung.hpp"
#include "llm/llm_clients.hpp"
#include "platform/fake/fake_key_input.hpp"
#include "platform/fake/memory_credential_store.hpp"
#include "platform/unix/unix_discord_ipc.hpp"
#include "secrets/secret_kind.hpp"
#include "session/session_actor.hpp"
#include "support/session_fakes.hpp"
#include "support/temp_dir.hpp"
#include "support/unreachable_ports.hpp"

namespace zarvo::session {
namespace {

using testing::session::SessionWorld;

class LockedKeyring : public ::testing::Test {
 protected:
  LockedKeyring() {
    auto settings = world.app_state->settings.copy();
    settings.mode = core::ProcessingMode::ai_enhanced;
    settings.gemini.enabled = true;
    settings.gemini.provider = core::Anbieter::gemini;
    world.app_state->settings.replace(std::move(settings));
    store->put(secrets::kServiceName, secrets::entry_name(secrets::SecretKind::gemini_api_key), "AIza-geheim");
    store->lock_keyring();
  }
  // The pool's jobs must end before the io_context can.
  ~LockedKeyring() override { store->unlock_keyring(); }

  template <class Done>
  bool run_until(Done done) {
    const ThreadRoleScope role(ThreadRole::runtime);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      world.io.restart();
      world.io.run_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  void send(SessionEvent event) { asio::co_spawn(world.io, actor.handle(event), asio::detached); }
  void ask(asio::awaitable<Result<std::string>> command, std::optional<Result<std::string>>& answer) {
    asio::co_spawn(world.io, std::move(command),
                   [&answer](std::exception_ptr, Result<std::string> result) { answer.emplace(std::move(result)); });
  }
  std::shared_ptr<SessionServices> services_with_real_llm() {
    auto services = world.services();
    services->llm = llm;
    return services;
  }

  SessionWorld world;
  std::shared_ptr<platform::MemoryCredentialStore> store = std::make_shared<platform::MemoryCredentialStore>();
  std::shared_ptr<llm::LlmClients> llm =
      llm::llm_clients_erstellen({.store = store,
                                  .executor = world.io.get_executor(),
                                  // Nothing listens there: the warm-up after the unlock is refused at once.
                                  .gemini_basis = "http://127.0.0.1:" + std::to_string(testing::closed_port())});
  testing::TempDir discord_folder;
  std::shared_ptr<discord::DiscordService> discord = std::make_shared<discord::DiscordService>(
      world.io.get_executor(), discord::DiscordParts{.credentials = store,
                                                     .ipc = std::make_shared<platform::UnixDiscordIpc>(
                                                         std::vector{discord_folder.path()}, ::getuid()),
                                                     .keys = std::make_shared<platform::FakeKeyInputSender>(),
                                                     .clock = std::make_shared<ManualClock>()});
  SessionActor actor{services_with_real_llm()};
};

TEST_F(LockedKeyring, TheSessionTheSkipKeyAndThePagesGoOnWhileItWaits) {
  std::optional<Result<std::string>> status;
  ask(commands::get_discord_status(world.app_state, discord), status);
  send(SessionEvent::HotkeyPressed);
  ASSERT_TRUE(run_until([&] { return world.state() == core::SessionState::recording; }));
  world.audio->batches->push_back(std::vector<float>(8000, 0.1F));
  send(SessionEvent::HotkeyReleased);
  ASSERT_TRUE(run_until([&] { return world.state() == core::SessionState::post_processing; }));
  ASSERT_TRUE(run_until([&] { return store->waiting_calls() == 1; }));

  // Another page command that needs no keyring answers meanwhile.
  std::optional<Result<std::string>> models;
  ask(commands::list_openai_models(world.app_state, llm), models);
  ASSERT_TRUE(run_until([&] { return models.has_value(); }));
  EXPECT_EQ(models->error().detail(), "Es ist noch keine Adresse eingetragen.");

  // The skip key is heard: the raw text goes in at once.
  send(SessionEvent::HotkeyPressed);
  ASSERT_TRUE(
      run_until([&] { return !world.text_target->inserted.empty() && world.state() == core::SessionState::idle; }));
  EXPECT_EQ(world.text_target->inserted, std::vector<std::string>{"Hallo Welt."});
  EXPECT_FALSE(status.has_value()) << "the status waits for the keyring";

  // Unlocked, the page gets its answer.
  store->unlock_keyring();
  ASSERT_TRUE(run_until([&] { return status.has_value(); }));
  ASSERT_TRUE(status->has_value()) << status->error().message();
  EXPECT_EQ(nlohmann::json::parse(**status)["rpcLinked"], false);
}

}  // namespace
}  // namespace zarvo::session
