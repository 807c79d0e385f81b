#pragma once
// The models the Antigravity tool offers, as its "models" listing prints
// them: one "id<TAB>label" per line.

#include <asio.hpp>

#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "llm/werkzeug_status.hpp"

namespace zarvo::llm {

std::vector<WerkzeugModell> antigravity_modelle_lesen(std::string_view ausgabe);

// Starts the tool's listing and reads it within 30 s.
asio::awaitable<Result<std::vector<WerkzeugModell>>> antigravity_modelle_abfragen();

}  // namespace zarvo::llm
