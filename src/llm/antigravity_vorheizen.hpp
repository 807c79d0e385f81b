#pragma once
// The pre-warmed Antigravity process: one started ahead of time, its request
// not yet written, waiting in a slot for the next request. A process serves
// one request only, so the slot is refilled after each.

#include <asio.hpp>

#include <chrono>
#include <optional>
#include <string>

#include "base/child_process.hpp"
#include "base/runtime/async_mutex.hpp"
#include "core/config/settings.hpp"

namespace zarvo::llm {

struct VorgeheizterAntigravity {
  ChildProcess prozess;
  // gemini.antigravityModel at the start, as stored (not trimmed).
  std::optional<std::string> modell;
  std::chrono::steady_clock::time_point gestartet;
};

// The slot is read and changed only while its lock is held.
struct VorheizSlot {
  runtime::AsyncMutex lock;
  std::optional<VorgeheizterAntigravity> inhalt;
};

// Whether the process has ended; a failed question counts as ended.
bool beendet(VorgeheizterAntigravity& vorgeheizt);

// Keeps the slot as the settings want it: empty unless the tool is to be
// kept warm, otherwise a live process with the wanted model that is younger
// than `max_alter` (when given). Failures end in the log.
asio::awaitable<void> antigravity_vorheizen(std::optional<std::chrono::steady_clock::duration> max_alter,
                                            VorheizSlot& slot, const core::Settings& einstellungen);

}  // namespace zarvo::llm
