#pragma once
// What the program knows of the Codex tool apart from starting a run: its
// event lines, the answer of a run's output, and its model list.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "llm/werkzeug_status.hpp"

namespace zarvo::llm::codex {

struct Eintrag {
  std::string type;
  std::string text;
};

struct Fehler {
  std::string message;
};

// One JSON object on one line of the tool's output.
struct Ereignis {
  std::string type;
  std::optional<Eintrag> item;
  std::optional<Fehler> error;
  std::optional<std::string> message;
};

// None when the line is no event: not one JSON object, no `type`, a member
// of the wrong kind or given twice, or more than white space after it.
std::optional<Ereignis> ereignis_lesen(std::string_view line);

// Whether the line is the event that ends a turn.
bool ist_zugende(std::string_view line);

}  // namespace zarvo::llm::codex

namespace zarvo::llm {

// The answer of one run's output (its lines, each ended by a line feed):
// the last agent message, else the last usable error, else `gemini`
// "Codex hat keine Antwort gemeldet. ...".
Result<std::string> codex_antwort_lesen(std::string_view ausgabe);

// The model list from the tool's own cache file in the user's profile;
// `gemini` when the tool is not found.
Result<std::vector<WerkzeugModell>> codex_modelle_auflisten();

}  // namespace zarvo::llm
