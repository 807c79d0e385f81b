#pragma once
// The support bundle: report, note, build and machine, and the prepared log
// files as one gzip-compressed JSON document.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "telemetry/log_collection.hpp"
#include "telemetry/machine_description.hpp"

namespace zarvo::telemetry {

inline constexpr std::size_t kBundleLimit = 8'388'608;

struct BundleText {
  std::string bericht;
  // Trimmed; none when absent or blank.
  std::optional<std::string> notiz;
};

// Compact JSON of the bundle, keys in ascending byte order.
std::string write_bundle(const BundleText& text, const MachineDescription& machine,
                         const std::vector<ProtokollDatei>& files);

// gzip (one member, no name, time 0) at deflate level 6.
Result<std::string> gzip_compress(std::string_view bytes);

// The compressed bundle; internal "Bündel nicht packbar: ..." when the
// compression fails.
Result<std::string> buendel_packen(const BundleText& text, const MachineDescription& machine,
                                   const std::vector<ProtokollDatei>& files);

// The error for an answer outside 200..299: 413 too large, 429 and 503
// overloaded, any other rejected (logged).
AppError map_upload_status(int status);

}  // namespace zarvo::telemetry
