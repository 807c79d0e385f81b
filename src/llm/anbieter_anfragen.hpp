#pragma once
// One run at the provider the user chose: its checks (client, key, model,
// address), its time limit, the request, and the answer filter over what
// came back. A run that fails a check asks no one and keeps the raw text.

#include <asio.hpp>

#include <string>

#include "core/config/settings.hpp"
#include "llm/anbieterzugang.hpp"
#include "llm/auftrag.hpp"
#include "llm/post_processor.hpp"

namespace zarvo::llm {

struct Anfrage {
  std::string nutzertext;  // what the model is sent
  std::string rohtext;     // what stays when no answer is taken
  core::Settings einstellungen;
  Auftrag auftrag = Auftrag::Korrektur;
};

Nachbearbeitung uebersprungen(const Anfrage& anfrage, std::string_view grund);

// Destroying the run while it waits abandons its request and writes nothing.
asio::awaitable<Nachbearbeitung> anbieter_anfragen(const Anbieterzugang& zugang, Anfrage anfrage);

}  // namespace zarvo::llm
