/*
 * Orders model lists, drops repeated ids and writes the entries as JSON.
 */
#include "llm/modell_eintrag.hpp"

#include <algorithm>

#include "base/json_writer.hpp"

namespace zarvo::llm {

std::vector<ModellEintrag> modelle_ordnen(std::vector<ModellEintrag> eintraege) {
  // Sorting comes first because `unique` drops equal neighbours only. Being stable, it leaves the
  // earliest entry of an id in front: ids b, a, b become a, b with the first b kept.
  std::ranges::stable_sort(eintraege, {}, &ModellEintrag::id);
  const auto repeated = std::ranges::unique(eintraege, {}, &ModellEintrag::id);
  eintraege.erase(repeated.begin(), repeated.end());
  return eintraege;
}

std::string modelle_json(const std::vector<ModellEintrag>& eintraege) {
  json::Writer out;
  out.begin_array();
  for (const auto& eintrag : eintraege) {
    out.begin_object();
    out.key("id");
    out.string(eintrag.id);
    out.key("displayName");
    out.string(eintrag.display_name);
    out.key("description");
    out.string(eintrag.description);
    out.end_object();
  }
  out.end_array();
  return out.take();
}

}  // namespace zarvo::llm
