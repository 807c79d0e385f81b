/*
 * Lets a test steer everything a DiscordService depends on. The service starts out set to mute
 * over RPC, with no client running and no tokens stored; start_client() and link_for() add these,
 * so a test can also leave either out. Token lifetimes are measured against the manual clock and
 * therefore do not run down during a test. run() carries the service's coroutines over to the
 * synchronous test body.
 */
#pragma once
// A Discord service over a stand-in client in a fresh folder, secrets in
// memory, a recording key sender, a clock the test sets and a loopback
// token endpoint.

#include <unistd.h>

#include <memory>
#include <optional>
#include <type_traits>

#include "base/clock.hpp"
#include "discord/discord_service.hpp"
#include "platform/fake/fake_key_input.hpp"
#include "platform/fake/memory_credential_store.hpp"
#include "platform/unix/unix_discord_ipc.hpp"
#include "secrets/secret_kind.hpp"
#include "support/fake_discord_client.hpp"
#include "support/fake_http_server.hpp"
#include "support/runtime_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"

namespace zarvo::discord {

class DiscordFixture : public testing::RuntimeFixture {
 protected:
  // All members with initialisers, though declared further down, are built before this body runs,
  // so the parts and the token server's address exist when the service receives them.
  DiscordFixture() {
    settings.enabled = true;
    settings.mute_while_dictating = true;
    settings.mute_via = core::MuteVia::rpc;
    settings.rpc_application_id = "4711";
    service = std::make_shared<DiscordService>(runtime.executor(),
                                               DiscordParts{.credentials = store,
                                                            .ipc = ipc,
                                                            .keys = keys,
                                                            .clock = clock,
                                                            .token_endpoint = token_server.url("/api/oauth2/token")});
  }

  // The client listens in the folder that ipc searches. Calling client.reset() later takes Discord
  // away again while the service keeps running.
  testing::FakeDiscordClient& start_client() { return client.emplace(folder.path()); }

  std::uint64_t now() const { return unix_seconds(*clock); }
  void put_secret(secrets::SecretKind kind, std::string text) {
    store->put(secrets::kServiceName, secrets::entry_name(kind), std::move(text));
  }
  std::optional<std::string> secret(secrets::SecretKind kind) const {
    return store->secret(secrets::kServiceName, secrets::entry_name(kind));
  }
  // Tokens that stay valid for `seconds` from now.
  void link_for(std::uint64_t seconds, std::string access = "zugang") {
    // Replaces a pair stored earlier. With link_for(10), expires_at lies 10 seconds after the
    // manual clock's present time.
    put_secret(
        secrets::SecretKind::discord_tokens,
        tokens_json({.access_token = std::move(access), .refresh_token = "erneuern", .expires_at = now() + seconds}));
  }

  template <class T>
  T run(asio::awaitable<T> task) {
    if constexpr (std::is_void_v<T> || std::is_default_constructible_v<T>) {
      return testing::run_task(runtime, std::move(task));
    } else {
      // A future needs a default value; a connection has none.
      std::optional<T> out;
      // Captures out and task by reference, which works because run_task returns only after the
      // coroutine has finished.
      auto keep = [&]() -> asio::awaitable<bool> {
        out.emplace(co_await std::move(task));
        co_return true;
      };
      (void)testing::run_task(runtime, keep());
      return std::move(*out);
    }
  }

  // Declared first because ipc takes its path from it, and so also destroyed last, after client
  // and service.
  testing::TempDir folder;
  std::shared_ptr<platform::MemoryCredentialStore> store = std::make_shared<platform::MemoryCredentialStore>();
  // Searches the temporary folder alone, so a Discord client that really runs on the machine is
  // not found.
  std::shared_ptr<platform::UnixDiscordIpc> ipc =
      std::make_shared<platform::UnixDiscordIpc>(std::vector{folder.path()}, ::getuid());
  std::shared_ptr<platform::FakeKeyInputSender> keys = std::make_shared<platform::FakeKeyInputSender>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  testing::FakeHttpServer token_server;
  core::DiscordSettings settings;
  std::shared_ptr<DiscordService> service;
  std::optional<testing::FakeDiscordClient> client;
};

}  // namespace zarvo::discord
