/*
 * Maps the two enums to their fixed names, which are string literals and so remain valid for the
 * whole run.
 */
#include "llm/auftrag.hpp"

namespace zarvo::llm {

std::string_view auftrag_name(Auftrag auftrag) {
  switch (auftrag) {
    case Auftrag::Korrektur: return "Korrektur";
    case Auftrag::Befehl: return "Befehl";
    case Auftrag::Prompt: return "Prompt";
    case Auftrag::Bearbeiten: return "Bearbeiten";
  }
  // Reached only by a value outside the enum; the switch has no default.
  return "Korrektur";
}

std::string_view ausgang_name(Ausgang ausgang) {
  switch (ausgang) {
    case Ausgang::uebernommen: return "übernommen";
    case Ausgang::uebersprungen: return "übersprungen";
    case Ausgang::verworfen: return "verworfen";
  }
  return "verworfen";
}

}  // namespace zarvo::llm
