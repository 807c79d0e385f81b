/*
 * Brings the slot in line with the settings: it clears an unwanted process, keeps a fitting one
 * and replaces any other. The lock is held for the whole pass, including the start, so a request
 * that wants the process waits until the slot is settled. Calling it again is cheap while the
 * process still fits.
 */
#include "llm/antigravity_vorheizen.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "llm/antigravity.hpp"
#include "llm/werkzeug.hpp"

namespace zarvo::llm {
namespace {

using Clock = std::chrono::steady_clock;

bool wanted(const core::Settings& einstellungen) {
  const auto& gemini = einstellungen.gemini;
  return gemini.keep_cli_warm && gemini.enabled && gemini.provider == core::Anbieter::antigravity;
}

bool still_fits(VorgeheizterAntigravity& vorgeheizt, const std::optional<std::string>& modell,
                std::optional<Clock::duration> max_alter) {
  if (vorgeheizt.modell != modell || beendet(vorgeheizt)) return false;
  // Without max_alter age does not matter. Otherwise the process must be strictly younger, so one
  // of exactly that age is replaced.
  return !max_alter || Clock::now() - vorgeheizt.gestartet < *max_alter;
}

std::string model_field(const std::optional<std::string>& modell) {
  return modell ? "Some(\"" + *modell + "\")" : std::string("None");
}

}  // namespace

bool beendet(VorgeheizterAntigravity& vorgeheizt) { return vorgeheizt.prozess.has_ended().value_or(true); }

asio::awaitable<void> antigravity_vorheizen(std::optional<Clock::duration> max_alter, VorheizSlot& slot,
                                            const core::Settings& einstellungen) {
  auto guard = co_await slot.lock.lock();
  if (!wanted(einstellungen)) {
    if (std::exchange(slot.inhalt, std::nullopt)) {
      log::debug(kLlmLogTarget, "Vorgeheizter Antigravity beendet, wird nicht mehr gebraucht");
    }
    co_return;
  }
  const auto modell = einstellungen.gemini.antigravity_model;
  if (slot.inhalt) {
    if (still_fits(*slot.inhalt, modell, max_alter)) co_return;
    // Has to be computed before the reset, which destroys the start time along with the process.
    const auto alter = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - slot.inhalt->gestartet);
    // The old process goes before the new one is started. If the tool is not found or does not
    // start, the slot therefore stays empty and the next request starts cold.
    slot.inhalt.reset();
    log::debug(kLlmLogTarget, "Vorgeheizter Antigravity wird ersetzt", {{"alter_s", alter.count()}});
  }
  const auto pfad = antigravity_finden();
  if (!pfad) co_return;
  auto prozess = antigravity_starten(co_await asio::this_coro::executor, *pfad, modell);
  if (!prozess) {
    log::warn(kLlmLogTarget, "Antigravity liess sich nicht vorheizen", {{"error", prozess.error()}});
    co_return;
  }
  log::info(kLlmLogTarget, "Antigravity vorgeheizt", {{"model", model_field(modell)}});
  // The model is stored untrimmed, because later comparisons are made against the raw setting.
  slot.inhalt.emplace(VorgeheizterAntigravity{std::move(*prozess), modell, Clock::now()});
}

}  // namespace zarvo::llm
