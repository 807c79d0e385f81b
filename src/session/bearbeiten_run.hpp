#pragma once
// The edit run: the selected text reworked by the language model replaces
// the selection, unless the run is cancelled or the answer not accepted.

#include <asio.hpp>

#include <memory>
#include <string>

#include "base/cancel_token.hpp"
#include "core/session/session_services.hpp"
#include "input/target.hpp"

namespace zarvo::core::session {

struct BearbeitenJob {
  std::shared_ptr<const SessionServices> services;
  std::string auswahl;
  std::string anweisung;
  input::TargetWindow target;
  CancelToken cancel_token;
};

asio::awaitable<void> run_bearbeiten(BearbeitenJob job);

}  // namespace zarvo::core::session
