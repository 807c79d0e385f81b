#pragma once
// A pending edit request: where the selection came from, the selected text
// and the user's instruction, if any.

#include <optional>
#include <string>

namespace zarvo::core {

struct BearbeitenKontext {
  std::string ziel_programm;  // process file name of the target window
  std::string ziel_titel;     // title of the target window
  std::string auswahl;        // the selected text
  std::optional<std::string> anweisung;
};

}  // namespace zarvo::core
