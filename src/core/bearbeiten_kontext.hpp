#pragma once
// A pending edit request: the selected text, where it came from, and the
// instruction once the user chose one.

#include <optional>
#include <string>

#include "core/target_window.hpp"

namespace zarvo::core {

struct BearbeitenKontext {
  std::string auswahl;  // as copied, not trimmed
  TargetWindow target;
  std::optional<std::string> anweisung;

  bool operator==(const BearbeitenKontext&) const = default;
};

}  // namespace zarvo::core
