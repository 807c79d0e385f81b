#pragma once
// One Antigravity request: on the pre-warmed process when it fits and
// lives (with a short silence window and one cold retry), else on a fresh
// one. `weg` records which way it went.

#include <asio.hpp>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/config/settings.hpp"
#include "llm/antigravity.hpp"
#include "llm/antigravity_vorheizen.hpp"
#include "llm/auftrag.hpp"

namespace zarvo::llm {

struct AntigravityWeg {
  AntigravityLauf lauf;
  std::string weg;  // "vorgeheizt", "kalt" or "stumm_dann_kalt"
};

inline constexpr std::chrono::milliseconds kStummFenster{3000};

// The slot is held only while the process is taken out. A `Stumm` outcome
// never leaves here.
asio::awaitable<AntigravityWeg> antigravity_route(VorheizSlot& slot, const core::Settings& einstellungen,
                                                  std::filesystem::path pfad, Auftrag auftrag, std::string nutzertext,
                                                  std::chrono::milliseconds zeitlimit);

}  // namespace zarvo::llm
