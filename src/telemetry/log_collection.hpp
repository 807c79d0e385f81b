#pragma once
// The log files of the support bundle: every regular file of the log
// folder, newest first, cleaned and cut so that all together stay within
// 48 MiB (one file at most 32 MiB).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::telemetry {

inline constexpr std::size_t kLogBudget = 50'331'648;
inline constexpr std::size_t kLogFileLimit = 33'554'432;

struct ProtokollDatei {
  std::string name;
  std::string inhalt;

  bool operator==(const ProtokollDatei&) const = default;
};

// Never fails: what cannot be read yields fewer files. Records with
// recognised text are always removed: older files may hold them although
// the setting that wrote them is off now.
std::vector<ProtokollDatei> protokolldateien_sammeln(const std::optional<std::filesystem::path>& folder);

}  // namespace zarvo::telemetry
