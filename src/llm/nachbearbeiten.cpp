/*
 * Decides whether a model is asked at all and prepares the request for it. Both ways in build an
 * `Anfrage`, leave early with a skipped result when post-processing is off or there is nothing to
 * send, and otherwise pass it on to the provider step. Its `rohtext` is the fallback and
 * `nutzertext` is what the model gets, so the two are set separately.
 */
#include "llm/nachbearbeiten.hpp"

#include "base/text.hpp"
#include "llm/anbieter_anfragen.hpp"
#include "llm/befehlswort.hpp"

namespace zarvo::llm {
namespace {

bool switched_on(const core::Settings& einstellungen) {
  return einstellungen.mode == core::ProcessingMode::ai_enhanced && einstellungen.gemini.enabled;
}

// What the model is sent for an explicit job, or none when the job needs
// an instruction and has none.
std::optional<std::string> job_text(Auftrag auftrag, std::string_view anweisung, std::string_view text) {
  // These two jobs ignore the instruction, so they have to be handled before the check for an
  // empty one. For Befehl, "Kürzen" and "Hallo" become "Kürzen: Hallo".
  if (auftrag == Auftrag::Korrektur || auftrag == Auftrag::Prompt) return std::string(text);
  if (anweisung.empty()) return std::nullopt;
  if (auftrag == Auftrag::Befehl) return std::string(anweisung) + ": " + std::string(text);
  return "Anweisung: " + std::string(anweisung) + "\n\nText:\n" + std::string(text);
}

}  // namespace

asio::awaitable<Nachbearbeitung> nachbearbeiten_diktat(const Anbieterzugang& zugang, std::string rohtext,
                                                       core::Settings einstellungen, Auftrag auftrag) {
  // Copied before `rohtext` is moved into the request, which keeps the untrimmed text for a
  // skipped result.
  const std::string trimmed(text::trim(rohtext));
  Anfrage anfrage{
      .nutzertext = {}, .rohtext = std::move(rohtext), .einstellungen = std::move(einstellungen), .auftrag = auftrag};
  if (!switched_on(anfrage.einstellungen)) co_return uebersprungen(anfrage, "abgeschaltet");
  // Catches empty and blank dictations as well as a single character.
  if (text::char_count(trimmed) <= 1) co_return uebersprungen(anfrage, "zu kurz");
  anfrage.nutzertext = trimmed;
  // A Prompt session is not searched for a command word, so its job stays as given.
  if (auftrag != Auftrag::Prompt) {
    if (auto befehl = befehl_finden(trimmed, anfrage.einstellungen.gemini)) {
      anfrage.auftrag = Auftrag::Befehl;
      anfrage.nutzertext = *befehl;
      // A rejected answer then falls back to the command text, not to the whole dictation. The
      // copy for `nutzertext` has to be made before this move.
      anfrage.rohtext = std::move(*befehl);
    } else {
      anfrage.auftrag = Auftrag::Korrektur;
    }
  }
  auto run = anbieter_anfragen(zugang, std::move(anfrage));
  co_return co_await std::move(run);
}

asio::awaitable<Nachbearbeitung> nachbearbeiten_auftrag(const Anbieterzugang& zugang, Auftrag auftrag, std::string text,
                                                        std::string anweisung, core::Settings einstellungen) {
  // Starts with the text as given, so a switched-off run returns it untouched; trimming follows
  // after that check.
  Anfrage anfrage{.nutzertext = {}, .rohtext = text, .einstellungen = std::move(einstellungen), .auftrag = auftrag};
  if (!switched_on(anfrage.einstellungen)) co_return uebersprungen(anfrage, "abgeschaltet");
  anfrage.rohtext = std::string(text::trim(text));
  // An instruction of white space alone is trimmed to nothing and counts as none.
  auto nutzertext = job_text(auftrag, text::trim(anweisung), anfrage.rohtext);
  if (!nutzertext) co_return uebersprungen(anfrage, "keine Anweisung");
  anfrage.nutzertext = std::move(*nutzertext);
  auto run = anbieter_anfragen(zugang, std::move(anfrage));
  co_return co_await std::move(run);
}

}  // namespace zarvo::llm
