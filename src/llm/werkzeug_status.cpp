/*
 * Writes what is known about a command-line tool as JSON text: its status as an object, its models
 * as an array.
 */
#include "llm/werkzeug_status.hpp"

#include "base/json_writer.hpp"
#include "llm/werkzeug.hpp"

namespace zarvo::llm {

std::string werkzeug_status_json(const std::optional<std::filesystem::path>& gefunden) {
  json::Writer out;
  out.begin_object();
  out.member("installed", gefunden.has_value());
  out.key("path");
  // The key is already written, so exactly one value must follow on either branch.
  if (gefunden) {
    out.string(pfad_anzeige(*gefunden));
  } else {
    out.null();
  }
  out.end_object();
  return out.take();
}

std::string werkzeug_modelle_json(const std::vector<WerkzeugModell>& modelle) {
  json::Writer out;
  // Without models the result is an empty array, not null.
  out.begin_array();
  for (const auto& modell : modelle) {
    out.begin_object();
    out.member("id", modell.id);
    out.member("label", modell.label);
    out.end_object();
  }
  out.end_array();
  return out.take();
}

}  // namespace zarvo::llm
