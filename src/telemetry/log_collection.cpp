#include "telemetry/log_collection.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/log.hpp"
#include "base/read_file.hpp"
#include "base/text.hpp"
#include "telemetry/log_redaction.hpp"

namespace zarvo::telemetry {
namespace {

namespace fs = std::filesystem;

struct Candidate {
  fs::file_time_type written;
  fs::path path;
};

std::optional<std::vector<Candidate>> list_candidates(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::vector<Candidate> candidates;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    std::error_code entry_error;
    const auto& entry = *entries;
    if (!fs::is_regular_file(fs::status(entry.path(), entry_error)) || entry_error) continue;
    const auto written = entry.last_write_time(entry_error);
    if (entry_error) continue;
    candidates.push_back({written, entry.path()});
  }
  std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
    if (a.written != b.written) return a.written > b.written;
    return a.path > b.path;
  });
  return candidates;
}

// Logs run to megabytes, so the text is copied only where a step changes it.
std::string prepared_content(std::string_view bytes, std::size_t limit) {
  const std::string repaired = text::is_valid_utf8(bytes) ? std::string() : text::valid_utf8(bytes);
  auto cleaned = erkannten_text_entfernen(repaired.empty() ? bytes : std::string_view(repaired));
  auto content = werte_schwaerzen(cleaned.text);
  if (cleaned.removed > 0) content.insert(0, fmt::format("[{} Zeilen mit erkanntem Text entfernt]\n", cleaned.removed));
  return anfang_kuerzen(std::move(content), limit);
}

std::string file_name(const fs::path& path) {
  const auto name = path.filename().string();
  return name.empty() ? std::string("unbenannt.log") : text::valid_utf8(name);
}

}  // namespace

std::vector<ProtokollDatei> protokolldateien_sammeln(const std::optional<fs::path>& folder) {
  if (!folder) return {};
  const auto candidates = list_candidates(*folder);
  if (!candidates) {
    log::warn(kLogUploadLogTarget, "Protokollverzeichnis nicht lesbar", {{"dir", *folder}});
    return {};
  }
  std::vector<ProtokollDatei> files;
  std::size_t used = 0;
  for (const auto& candidate : *candidates) {
    if (used >= kLogBudget) break;
    auto bytes = read_file_bytes(candidate.path);
    if (!bytes) continue;
    auto content = prepared_content(*bytes, std::min(kLogBudget - used, kLogFileLimit));
    used += content.size();
    files.push_back({file_name(candidate.path), std::move(content)});
  }
  return files;
}

}  // namespace zarvo::telemetry
