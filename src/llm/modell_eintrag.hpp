#pragma once
// One entry of a provider's model list as the pages show it.

#include <string>
#include <vector>

namespace zarvo::llm {

struct ModellEintrag {
  std::string id;
  std::string display_name;
  std::string description;

  bool operator==(const ModellEintrag&) const = default;
};

// Sorted by id (bytes, stable); of equal ids the first stays.
std::vector<ModellEintrag> modelle_ordnen(std::vector<ModellEintrag> eintraege);

// A JSON array of {"id", "displayName", "description"}.
std::string modelle_json(const std::vector<ModellEintrag>& eintraege);

}  // namespace zarvo::llm
