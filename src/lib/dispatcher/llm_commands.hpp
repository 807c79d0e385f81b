#pragma once
// Registers the handlers of the post-processing commands. Their managed
// states: "state" is the AppState, "llm" the llm::LlmClients.

#include <memory>

#include "lib/dispatcher/dispatcher.hpp"
#include "platform/credential_store.hpp"

namespace zarvo::lib {

// Fails only when a command name is unknown to the dispatcher or of the
// other mode. The key commands read and write `store`.
Result<void> register_llm_commands(Dispatcher& dispatcher, std::shared_ptr<platform::CredentialStore> store);

}  // namespace zarvo::lib
