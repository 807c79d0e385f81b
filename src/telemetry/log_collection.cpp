#include "telemetry/log_collection.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/environment.hpp"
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

// Read through links, so a link to a file counts as that file.
std::optional<Candidate> candidate_of(const fs::directory_entry& entry) {
  std::error_code error;
  if (!fs::is_regular_file(fs::status(entry.path(), error)) || error) return std::nullopt;
  const auto written = entry.last_write_time(error);
  if (error) return std::nullopt;
  return Candidate{written, entry.path()};
}

std::optional<std::vector<Candidate>> list_candidates(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::vector<Candidate> candidates;
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    // An entry that cannot be read is left out; the listing goes on as far
    // as it can (after a failed step the iterator stands at its end).
    if (error) {
      error.clear();
      continue;
    }
    if (auto candidate = candidate_of(*entries)) candidates.push_back(std::move(*candidate));
  }
  std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
    if (a.written != b.written) return a.written > b.written;
    return a.path > b.path;
  });
  return candidates;
}

// Logs run to megabytes, so the text is copied only where a step changes it.
std::string prepared_content(std::string_view bytes, std::size_t limit, std::string_view home) {
  const std::string repaired = text::is_valid_utf8(bytes) ? std::string() : text::valid_utf8(bytes);
  auto cleaned = erkannten_text_entfernen(repaired.empty() ? bytes : std::string_view(repaired));
  auto content = home_folder_masked(werte_schwaerzen(cleaned.text), home);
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
  const std::string home = environment_value("HOME").value_or(std::string());
  std::vector<ProtokollDatei> files;
  std::size_t used = 0;
  for (const auto& candidate : *candidates) {
    if (used >= kLogBudget) break;
    auto bytes = read_file_bytes(candidate.path);
    if (!bytes) continue;
    auto content = prepared_content(*bytes, std::min(kLogBudget - used, kLogFileLimit), home);
    used += content.size();
    files.push_back({file_name(candidate.path), std::move(content)});
  }
  return files;
}

}  // namespace zarvo::telemetry
