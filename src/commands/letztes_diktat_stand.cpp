/*
 * Reports whether a last dictation is kept, copying just its program name out of the shared state.
 */
#include "commands/letztes_diktat_stand.hpp"

#include "base/json_writer.hpp"

namespace zarvo::commands {

std::string get_letztes_diktat_stand(const core::AppState& state) {
  const auto ziel = state.letztes_diktat.read([](const std::optional<core::LetztesDiktat>& diktat) {
    return diktat ? std::optional<std::string>(diktat->zielprogramm) : std::nullopt;
  });
  json::Writer stand;
  stand.begin_object();
  stand.member("vorhanden", ziel.has_value());
  // An empty name becomes null, so "vorhanden" true with "ziel" null means a dictation without a
  // known program.
  stand.member("ziel", ziel && !ziel->empty() ? ziel : std::nullopt);
  stand.end_object();
  return stand.take();
}

}  // namespace zarvo::commands
