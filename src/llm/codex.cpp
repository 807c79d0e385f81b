/*
 * Interprets what the Codex tool leaves behind: the JSON event lines of a run and the model cache
 * in the user's profile. `codex_antwort_lesen` splits the output into lines, keeps those that
 * parse as events and searches them from the end, first for an answer and then for an error.
 * `codex_modelle_auflisten` finds the tool, reads the cache file and reduces each entry to an id
 * and a label. Unreadable lines and unusable model entries are skipped, not reported.
 */
#include "llm/codex.hpp"

#include <array>
#include <filesystem>
#include <ranges>

#include "base/environment.hpp"
#include "base/identifying.hpp"
#include "base/json_reader.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/read_file.hpp"
#include "base/text.hpp"
#include "llm/ereigniszeile.hpp"
#include "llm/provider_error.hpp"
#include "llm/werkzeug.hpp"

namespace zarvo::llm {
namespace codex {
namespace {

constexpr std::array<std::string_view, 4> kEventFields = {"type", "item", "error", "message"};
constexpr std::array<std::string_view, 2> kItemFields = {"type", "text"};
constexpr std::array<std::string_view, 1> kErrorFields = {"message"};

bool read_item(json::Reader& r, Eintrag& item) {
  return r.read_record({"Eintrag", kItemFields, 0},
                       [&](std::size_t index) { return r.read_string(index == 0 ? item.type : item.text); });
}

bool read_error(json::Reader& r, Fehler& error) {
  return r.read_record({"Fehler", kErrorFields, 0}, [&](std::size_t) { return r.read_string(error.message); });
}

bool read_event(json::Reader& r, Ereignis& event) {
  // The 1 makes `type`, the first name in the table, the one required member; the others may be
  // absent.
  return r.read_record({"Ereignis", kEventFields, 1}, [&](std::size_t index) {
    switch (index) {
      case 0: return r.read_string(event.type);
      case 1: return r.read_optional(event.item, [&](Eintrag& item) { return read_item(r, item); });
      case 2: return r.read_optional(event.error, [&](Fehler& error) { return read_error(r, error); });
      default: return r.read_optional(event.message, [&](std::string& text) { return r.read_string(text); });
    }
  });
}

}  // namespace

std::optional<Ereignis> ereignis_lesen(std::string_view line) {
  return ereigniszeile_lesen<Ereignis>(line, read_event);
}

bool ist_zugende(std::string_view line) {
  // The line is parsed in full, so the words "turn.completed" inside a message text do not end the
  // turn.
  const auto event = ereignis_lesen(line);
  return event && (event->type == "turn.completed" || event->type == "turn.failed");
}

}  // namespace codex

namespace {

std::vector<codex::Ereignis> events_of(std::string_view ausgabe) {
  std::vector<codex::Ereignis> events;
  for (const auto line : zeilen(ausgabe)) {
    if (auto event = codex::ereignis_lesen(line)) events.push_back(std::move(*event));
  }
  return events;
}

// The message of an error event that carries one.
std::optional<std::string_view> error_message(const codex::Ereignis& event) {
  // The result is a view into `event`, which must outlive it.
  if (event.type == "error" && event.message) return *event.message;
  if (event.type == "turn.failed" && event.error) return event.error->message;
  return std::nullopt;
}

// A message that is itself a JSON object with a text "detail" gives that
// text.
std::string detail_or_message(std::string_view trimmed) {
  // Whatever fails a check here is plain text and is returned unchanged; {"detail":"Kein Zugriff"}
  // gives Kein Zugriff.
  if (!text::is_valid_utf8(trimmed)) return std::string(trimmed);
  auto reader = json::Reader::from_text(trimmed);
  nlohmann::json value;
  if (!reader.read_value(value) || !reader.finish() || !value.is_object()) return std::string(trimmed);
  const auto detail = value.find("detail");
  if (detail == value.end() || !detail->is_string()) return std::string(trimmed);
  return detail->get<std::string>();
}

std::optional<std::filesystem::path> profile_folder() {
  if (auto profile = environment_path("USERPROFILE")) return profile;
  return environment_path("HOME");
}

constexpr std::array<std::string_view, 1> kCacheFields = {"models"};

std::vector<nlohmann::json> cached_models(std::string_view text) {
  std::vector<nlohmann::json> models;
  auto reader = json::Reader::from_text(text);
  const bool read = reader.read_record({"ModellDatei", kCacheFields, 0}, [&](std::size_t) {
    return reader.read_sequence([&] { return reader.read_value(models.emplace_back()); });
  });
  // `emplace_back` adds an entry before it is read, so after a failure the list may hold a
  // half-read one; it is dropped as a whole.
  if (!read || !reader.finish()) return {};
  return models;
}

std::optional<std::string> nonblank_text(const nlohmann::json& entry, const char* name) {
  const auto member = entry.find(name);
  if (member == entry.end() || !member->is_string()) return std::nullopt;
  // `trimmed` points into the entry's own string, so the result is copied out.
  const auto trimmed = text::trim(member->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<WerkzeugModell> listed_model(const nlohmann::json& entry) {
  if (!entry.is_object()) return std::nullopt;
  // Only the text "hide" excludes an entry; a missing `visibility` or one of another kind keeps
  // it.
  const auto visibility = entry.find("visibility");
  if (visibility != entry.end() && visibility->is_string() && visibility->get_ref<const std::string&>() == "hide") {
    return std::nullopt;
  }
  auto id = nonblank_text(entry, "slug");
  if (!id) return std::nullopt;
  // The id is copied as the fallback label before the next line moves from it.
  auto label = nonblank_text(entry, "display_name").value_or(*id);
  return WerkzeugModell{std::move(*id), std::move(label)};
}

}  // namespace

Result<std::string> codex_antwort_lesen(std::string_view ausgabe) {
  const auto events = events_of(ausgabe);
  // An answer anywhere in the run outweighs errors, even a later "turn.failed"; of several answers
  // the last one counts.
  for (const auto& event : std::views::reverse(events)) {
    if (event.type == "item.completed" && event.item && event.item->type == "agent_message") return event.item->text;
  }
  for (const auto& event : std::views::reverse(events)) {
    const auto message = error_message(event);
    // A blank message would tell the user nothing, so the search goes on to an earlier error.
    if (!message || text::is_blank(*message)) continue;
    return fail(provider_error("Codex: " + identifying(detail_or_message(text::trim(*message)))));
  }
  return fail(provider_error("Codex hat keine Antwort gemeldet. Ist die Anmeldung noch gültig?"));
}

Result<std::vector<WerkzeugModell>> codex_modelle_auflisten() {
  if (!codex_finden()) return fail(provider_error("Die Codex-CLI wurde nicht gefunden."));
  const auto profile = profile_folder();
  // From here on a missing profile, file or readable list means an empty list; a missing tool
  // alone is a failure.
  if (!profile) return std::vector<WerkzeugModell>{};
  const auto path = *profile / ".codex" / "models_cache.json";
  const auto text = read_text_file(path);
  if (!text) {
    log::debug(kCodexLogTarget, "Keine Modellliste von Codex gefunden", {{"pfad", path}});
    return std::vector<WerkzeugModell>{};
  }
  std::vector<WerkzeugModell> models;
  for (const auto& entry : cached_models(*text)) {
    if (auto model = listed_model(entry)) models.push_back(std::move(*model));
  }
  log::info(kCodexLogTarget, "Codex-Modelle gelesen", {{"anzahl", models.size()}});
  return models;
}

}  // namespace zarvo::llm
