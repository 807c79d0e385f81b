#pragma once
// What the pages learn about a command-line tool: whether it was found and
// where, and the models it offers.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::llm {

struct WerkzeugModell {
  std::string id;
  std::string label;

  bool operator==(const WerkzeugModell&) const = default;
};

// {"installed", "path"}: the path as display text, null when not found.
std::string werkzeug_status_json(const std::optional<std::filesystem::path>& gefunden);

// A JSON array of {"id", "label"}.
std::string werkzeug_modelle_json(const std::vector<WerkzeugModell>& modelle);

}  // namespace zarvo::llm
