/*
 * Sends a request to the waiting process if there is a usable one and otherwise to a newly started
 * one. Taking the process empties the shared slot under its lock, so two requests cannot get the
 * same one. Only silence on the waiting process leads to a second attempt; other outcomes are
 * returned as they are. Refilling the slot is left to the caller.
 */
#include "llm/antigravity_route.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "llm/systemanweisung.hpp"

namespace zarvo::llm {
namespace {

// The slot's process when it fits the model and still runs; the slot is
// empty afterwards either way.
asio::awaitable<std::optional<VorgeheizterAntigravity>> take_warm(VorheizSlot& slot,
                                                                  const std::optional<std::string>& modell) {
  auto guard = co_await slot.lock.lock();
  auto taken = std::exchange(slot.inhalt, std::nullopt);
  if (!taken) co_return std::nullopt;
  // Compares the stored strings exactly, so a difference in blanks alone already discards the
  // process.
  if (taken->modell != modell) {
    log::debug(kLlmLogTarget, "Vorgeheizter Antigravity passt nicht mehr zum Modell, wird verworfen");
    co_return std::nullopt;
  }
  if (beendet(*taken)) {
    log::debug(kLlmLogTarget, "Vorgeheizter Antigravity lebt nicht mehr, kalter Start");
    co_return std::nullopt;
  }
  co_return taken;
}

}  // namespace

asio::awaitable<AntigravityWeg> antigravity_route(VorheizSlot& slot, const core::Settings& einstellungen,
                                                  std::filesystem::path pfad, Auftrag auftrag, std::string nutzertext,
                                                  std::chrono::milliseconds zeitlimit) {
  // This refers into einstellungen and is used after several suspensions, so the settings must
  // outlive the coroutine.
  const auto& modell = einstellungen.gemini.antigravity_model;
  const std::string prompt = systemanweisung(auftrag, einstellungen.gemini.custom_prompt);
  auto warm = co_await take_warm(slot, modell);
  AntigravityWeg result;
  if (warm) {
    log::debug(kLlmLogTarget, "Antigravity: vorgeheizter Prozess");
    result.weg = "vorgeheizt";
    // Prompt and text are copied here, because the cold attempt needs them again if this process
    // stays silent.
    result.lauf = co_await antigravity_anfragen(zeitlimit, kStummFenster, std::move(warm->prozess), prompt, nutzertext);
    if (!std::holds_alternative<Stumm>(result.lauf.antwort)) co_return result;
    log::info(kLlmLogTarget, "Vorgeheizter Antigravity blieb stumm, kalter Versuch");
    result.weg = "stumm_dann_kalt";
    // The silence window comes off the limit: 45,000 ms leave 42,000 ms for the cold attempt, and
    // a limit below 3,000 ms leaves zero.
    const auto kuerzer = std::max(std::chrono::milliseconds(0), zeitlimit - kStummFenster);
    result.lauf = co_await antigravity_kalt_anfragen(kuerzer, std::move(pfad), prompt, std::move(nutzertext), modell);
    co_return result;
  }
  log::debug(kLlmLogTarget, "Antigravity: kalter Start");
  result.weg = "kalt";
  result.lauf = co_await antigravity_kalt_anfragen(zeitlimit, std::move(pfad), prompt, std::move(nutzertext), modell);
  co_return result;
}

}  // namespace zarvo::llm
