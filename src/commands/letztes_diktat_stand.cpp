#include "commands/letztes_diktat_stand.hpp"

#include <nlohmann/json.hpp>

namespace zarvo::commands {

std::string get_letztes_diktat_stand(const core::AppState& state) {
  const auto ziel = state.letztes_diktat.read([](const std::optional<core::LetztesDiktat>& diktat) {
    return diktat ? std::optional<std::string>(diktat->zielprogramm) : std::nullopt;
  });
  nlohmann::ordered_json stand;
  stand["vorhanden"] = ziel.has_value();
  stand["ziel"] = ziel && !ziel->empty() ? nlohmann::ordered_json(*ziel) : nlohmann::ordered_json(nullptr);
  return stand.dump();
}

}  // namespace zarvo::commands
