#pragma once
// What a post-processing run, a warm-up and the pre-warm keeper reach the
// providers through: the three HTTP clients, the credential store, the
// providers' addresses and the pre-warmed Antigravity process. Built once
// with the post-processing state, which owns it; every run borrows it for
// as long as it runs.

#include <asio.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/http/client.hpp"
#include "llm/antigravity_vorheizen.hpp"
#include "llm/gemini.hpp"
#include "llm/openrouter.hpp"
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

struct Anbieterzugang {
  LlmUmgebung umgebung;
  HttpClients clients;
  // Shared by every run; only its own lock guards it, so a run that holds
  // the bundle read-only still takes and refills the process.
  std::unique_ptr<VorheizSlot> vorgeheizt = std::make_unique<VorheizSlot>();
};

}  // namespace zarvo::llm
