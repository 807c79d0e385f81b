#pragma once
// telemetrie.json: the installation id, the last accepted upload and the
// error counts not sent yet.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo::telemetry {

// Error kind code -> reports not sent yet; keys in ascending byte order.
using ErrorCountMap = std::map<std::string, std::uint64_t>;

struct TelemetryFile {
  std::uint32_t version = 1;
  std::optional<std::string> kennung;
  std::optional<std::string> zuletzt_gesendet;
  ErrorCountMap fehler;

  bool operator==(const TelemetryFile&) const = default;
};

// Two-space indentation, absent values as null.
std::string write_telemetry_file(const TelemetryFile& file);

// None for anything unusable: not one object, a repeated member, a value of
// another type, trailing text, or a version other than 1. An id not of the
// installation-id form is dropped.
std::optional<TelemetryFile> parse_telemetry_file(std::string_view text);

}  // namespace zarvo::telemetry
