/*
 * Turns the report texts, the machine description and the prepared log files into one JSON
 * document and packs it as gzip, all in memory. buendel_packen chains the two steps, so the plain
 * and the packed text exist side by side until it returns. Apart from that, the HTTP status of a
 * refused upload is mapped to the error to report. No state is kept between calls.
 */
#include "telemetry/log_bundle.hpp"

#include <zlib.h>

#include "base/http/status_text.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"

namespace zarvo::telemetry {
namespace {

constexpr int kCompressionLevel = 6;
// 15 is zlib's largest window (32 KiB); the added 16 makes deflateInit2 write a gzip header and
// trailer instead of the zlib ones.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

}  // namespace

// The calls follow the ascending key order at every level, so a new key belongs at its sorted
// place, not at the end.
std::string write_bundle(const BundleText& text, const MachineDescription& machine,
                         const std::vector<ProtokollDatei>& files) {
  json::Writer out;
  out.begin_object();
  out.key("app");
  out.begin_object();
  out.key("fassung");
  out.string("auslieferung");
  out.key("variante");
  out.string(machine.variante);
  out.key("version");
  out.string(machine.version);
  out.end_object();
  out.key("bericht");
  out.string(text.bericht);
  out.key("dateien");
  out.begin_array();
  for (const auto& file : files) {
    out.begin_object();
    out.key("inhalt");
    out.string(file.inhalt);
    out.key("name");
    out.string(file.name);
    out.end_object();
  }
  out.end_array();
  out.key("notiz");
  out.put(text.notiz);
  out.key("system");
  out.begin_object();
  out.key("cpu");
  out.string(machine.cpu);
  out.key("gpu");
  out.put(machine.gpu);
  out.key("windows");
  out.string(machine.windows);
  out.end_object();
  out.end_object();
  return out.take();
}

Result<std::string> gzip_compress(std::string_view bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, kCompressionLevel, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    return fail(AppError::internal("Bündel nicht packbar: " + std::string(stream.msg ? stream.msg : "deflateInit2")));
  }
  // deflateBound gives the worst-case packed size, so one deflate call with Z_FINISH can finish
  // the stream without an output loop.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  const std::string message = stream.msg ? stream.msg : "deflate";
  // Cuts the worst-case buffer down to the bytes really written.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return fail(AppError::internal("Bündel nicht packbar: " + message));
  return out;
}

Result<std::string> buendel_packen(const BundleText& text, const MachineDescription& machine,
                                   const std::vector<ProtokollDatei>& files) {
  return gzip_compress(write_bundle(text, machine, files));
}

// Expects a status that already counts as failed: a 200 given here would come out as
// protokoll_abgewiesen.
AppError map_upload_status(int status) {
  if (status == 413) return AppError(ErrorKind::protokoll_zu_gross);
  if (status == 429 || status == 503) return AppError(ErrorKind::protokoll_ueberlastet);
  log::error(kLogUploadLogTarget, "Protokollbündel abgewiesen", {{"status", http::status_text(status)}});
  return AppError(ErrorKind::protokoll_abgewiesen);
}

}  // namespace zarvo::telemetry
