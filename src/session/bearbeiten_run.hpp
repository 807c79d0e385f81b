#pragma once
// The edit run: the selected text reworked by the language model replaces
// the selection, unless the run is cancelled or the answer not accepted.

#include <asio.hpp>

#include <memory>
#include <string>

#include "base/cancel_token.hpp"
#include "input/target.hpp"
#include "session/session_services.hpp"

namespace zarvo::session {

struct BearbeitenJob {
  std::shared_ptr<const SessionServices> services;
  std::string auswahl;
  std::string anweisung;
  core::TargetWindow target;
  CancelToken cancel_token;
};

asio::awaitable<void> run_bearbeiten(BearbeitenJob job);

}  // namespace zarvo::session
