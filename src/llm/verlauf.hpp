#pragma once
// The history of post-processing runs: one entry per run in the form the
// pages read, and the ring of the last 30 that the main window shows.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.hpp"
#include "core/config/settings.hpp"
#include "llm/auftrag.hpp"
#include "llm/post_processor.hpp"

namespace zarvo::llm {

// The members of one entry, in the order they are written.
struct VerlaufFelder {
  std::uint64_t zeitpunkt_ms = 0;
  core::Anbieter anbieter = core::Anbieter::gemini;
  std::optional<std::string> modell{};
  Auftrag auftrag = Auftrag::Korrektur;
  Ausgang ergebnis = Ausgang::uebersprungen;
  std::optional<std::string> grund{};
  // How a command-line run was served; none for every HTTP provider.
  std::optional<std::string> weg{};
  std::optional<double> angenommen_nach_ms{};
  std::optional<double> dauer_ms{};
  std::optional<double> zeitlimit_ms{};
  bool zeitlimit_gerissen = false;
};

void verlauf_eintrag_schreiben(const VerlaufFelder& felder, json::Writer& out);
VerlaufEintrag verlauf_eintrag(const VerlaufFelder& felder);

// Wall-clock now in Unix milliseconds, 0 before 1970.
std::uint64_t jetzt_unix_ms();

// The model configured for the selected provider, trimmed; none when blank.
std::optional<std::string> modell_des_anbieters(const core::GeminiSettings& gemini);

VerlaufEintrag eintrag_uebersprungen(const core::Settings& einstellungen, Auftrag auftrag, std::string_view grund);

class Verlauf {
 public:
  static constexpr std::size_t kPlaetze = 30;

  // The oldest entry goes once 30 are held.
  void anhaengen(VerlaufEintrag eintrag);
  // Oldest first.
  std::vector<VerlaufEintrag> auslesen() const;
  // The entries as one JSON array, oldest first.
  std::string als_json() const;

 private:
  mutable std::mutex mutex_;
  std::deque<VerlaufEintrag> eintraege_;
};

}  // namespace zarvo::llm
