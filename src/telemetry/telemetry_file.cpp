/*
 * Converts the telemetry state to JSON text and back. Writing puts the error counts into an object
 * of their own under "offen"; reading walks the same nesting through callbacks that fill one
 * TelemetryFile in place. That value is handed out after the closing checks have passed, so the
 * caller never sees a half-read file.
 */
#include "telemetry/telemetry_file.hpp"

#include <array>

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "telemetry/installation_id.hpp"

namespace zarvo::telemetry {
namespace {

// The position of a name here is the index the switch in parse_telemetry_file receives, so both
// must change together.
constexpr std::array<std::string_view, 4> kFileFields{"version", "kennung", "zuletzt_gesendet", "offen"};
constexpr json::RecordShape kFileShape{"Datei", kFileFields, 0};
constexpr std::array<std::string_view, 1> kOpenFields{"fehler"};
constexpr json::RecordShape kOpenShape{"Offen", kOpenFields, 0};

bool read_optional_string(json::Reader& reader, std::optional<std::string>& out) {
  return reader.read_optional(out, [&](std::string& text) { return reader.read_string(text); });
}

bool read_counts(json::Reader& reader, ErrorCountMap& counts) {
  return reader.read_map([&](std::string code) { return reader.read_u64(counts[std::move(code)]); });
}

}  // namespace

std::string write_telemetry_file(const TelemetryFile& file) {
  json::Writer out(json::Layout::pretty);
  out.begin_object();
  out.key("version");
  out.number(file.version);
  out.key("kennung");
  out.put(file.kennung);
  out.key("zuletzt_gesendet");
  out.put(file.zuletzt_gesendet);
  out.key("offen");
  out.begin_object();
  out.key("fehler");
  out.begin_object();
  for (const auto& [code, count] : file.fehler) {
    out.key(code);
    out.number(count);
  }
  out.end_object();
  out.end_object();
  out.end_object();
  return out.take();
}

std::optional<TelemetryFile> parse_telemetry_file(std::string_view text) {
  auto reader = json::Reader::from_text(text);
  TelemetryFile file;
  std::optional<std::uint32_t> version;
  const bool read = reader.read_record(kFileShape, [&](std::size_t field) {
    switch (field) {
      // emplace marks the version as present before it is read; a file without one leaves it
      // empty, which the comparison with 1 below also refuses.
      case 0: return reader.read_u32(version.emplace());
      case 1: return read_optional_string(reader, file.kennung);
      case 2: return read_optional_string(reader, file.zuletzt_gesendet);
      default: return reader.read_record(kOpenShape, [&](std::size_t) { return read_counts(reader, file.fehler); });
    }
  });
  if (!read || !reader.finish() || version != 1u) return std::nullopt;
  // A malformed id costs only the id: the last upload and the counts are kept, and start_telemetry
  // can create a new one.
  if (file.kennung && !is_installation_id(*file.kennung)) file.kennung.reset();
  return file;
}

}  // namespace zarvo::telemetry
