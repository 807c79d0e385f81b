/*
 * Turns the outcome of a post-processing run into a JSON object and keeps the latest of them in a
 * bounded queue behind a mutex. An entry is serialised once, when it is built, so the queue holds
 * finished text and reading it out as JSON is mere joining. A skipped run gets its entry from the
 * settings and a reason alone.
 */
#include "llm/verlauf.hpp"

#include <chrono>

#include "base/text.hpp"

namespace zarvo::llm {
namespace {

// The key is written even without a value, so an entry has the same members whatever is known
// about the run.
void optional_text(json::Writer& out, std::string_view key, const std::optional<std::string>& value) {
  out.key(key);
  if (value) {
    out.string(*value);
  } else {
    out.null();
  }
}

void optional_number(json::Writer& out, std::string_view key, std::optional<double> value) {
  out.key(key);
  if (value) {
    out.number(*value);  // a non-finite value is written as null
  } else {
    out.null();
  }
}

// Blank counts as not set: " m1 " gives "m1", while "   " gives none, which the entry then shows
// as null.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const auto trimmed = text::trim(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

void verlauf_eintrag_schreiben(const VerlaufFelder& felder, json::Writer& out) {
  out.begin_object();
  out.key("zeitpunktMs");
  out.number(felder.zeitpunkt_ms);
  out.key("anbieter");
  out.string(core::anbieter_schreiben(felder.anbieter));
  optional_text(out, "modell", felder.modell);
  out.key("auftrag");
  out.string(auftrag_name(felder.auftrag));
  out.key("ergebnis");
  out.string(ausgang_name(felder.ergebnis));
  optional_text(out, "grund", felder.grund);
  optional_text(out, "weg", felder.weg);
  optional_number(out, "angenommenNachMs", felder.angenommen_nach_ms);
  optional_number(out, "dauerMs", felder.dauer_ms);
  optional_number(out, "zeitlimitMs", felder.zeitlimit_ms);
  out.key("zeitlimitGerissen");
  out.boolean(felder.zeitlimit_gerissen);
  out.end_object();
}

VerlaufEintrag verlauf_eintrag(const VerlaufFelder& felder) {
  json::Writer out;
  verlauf_eintrag_schreiben(felder, out);
  // The reason stands beside the text as well, so it can be read without parsing the JSON.
  return {out.take(), felder.grund};
}

std::uint64_t jetzt_unix_ms() {
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  // A negative count cast to unsigned would become a huge time stamp.
  return since_epoch.count() < 0 ? 0 : static_cast<std::uint64_t>(since_epoch.count());
}

std::optional<std::string> modell_des_anbieters(const core::GeminiSettings& gemini) {
  switch (gemini.provider) {
    case core::Anbieter::gemini: return trimmed_or_none(gemini.model);
    case core::Anbieter::antigravity: return trimmed_or_none(gemini.antigravity_model);
    case core::Anbieter::codex: return trimmed_or_none(gemini.codex_model);
    case core::Anbieter::openrouter: return trimmed_or_none(gemini.openrouter_model);
    case core::Anbieter::openai_compatible: return trimmed_or_none(gemini.openai_model);
  }
  // Reached only by a value outside the enumerators handled above.
  return std::nullopt;
}

VerlaufEintrag eintrag_uebersprungen(const core::Settings& einstellungen, Auftrag auftrag, std::string_view grund) {
  // Members not named here keep their defaults: the way and the three times are written as null,
  // the time limit as not exceeded.
  return verlauf_eintrag({.zeitpunkt_ms = jetzt_unix_ms(),
                          .anbieter = einstellungen.gemini.provider,
                          .modell = modell_des_anbieters(einstellungen.gemini),
                          .auftrag = auftrag,
                          .ergebnis = Ausgang::uebersprungen,
                          .grund = std::string(grund)});
}

void Verlauf::anhaengen(VerlaufEintrag eintrag) {
  const std::lock_guard lock(mutex_);
  while (eintraege_.size() >= kPlaetze) eintraege_.pop_front();
  // Room was made before the push: with 30 held, one leaves the front and this one makes 30 again.
  eintraege_.push_back(std::move(eintrag));
}

std::vector<VerlaufEintrag> Verlauf::auslesen() const {
  const std::lock_guard lock(mutex_);
  return {eintraege_.begin(), eintraege_.end()};
}

std::string Verlauf::als_json() const {
  std::string out = "[";
  // Iterates over a copy, so the lock is not held while joining. Taking mutex_ in this method too
  // would deadlock, since auslesen locks it itself.
  for (const auto& eintrag : auslesen()) {
    // Only the bracket is there before the first entry, so that one gets no comma; an empty
    // history gives "[]".
    if (out.size() > 1) out += ',';
    out += eintrag.json;
  }
  out += ']';
  return out;
}

}  // namespace zarvo::llm
