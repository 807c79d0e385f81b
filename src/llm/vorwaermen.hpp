#pragma once
// The warm-up at recording start: one cheap request through the client the
// real request will use, so that a negotiated connection waits in its pool
// when the dictation ends. It changes nothing the user sees; its only
// traces are debug lines.

#include <asio.hpp>

#include "core/config/settings.hpp"
#include "llm/anbieterzugang.hpp"

namespace zarvo::llm {

asio::awaitable<void> nachbearbeiter_vorwaermen(const Anbieterzugang& zugang, core::Settings einstellungen);

}  // namespace zarvo::llm
