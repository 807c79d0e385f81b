/*
 * Turns model descriptions into JSON text, with one shared record writer behind both the single
 * object and the array so that the two forms cannot drift apart.
 */
#include "speech/models/model_info_json.hpp"

#include "base/json_writer.hpp"

namespace zarvo::speech::models {
namespace {

void write_info(json::Writer& out, const ModelInfo& info) {
  const auto& entry = info.entry;
  out.begin_object();
  out.member("id", entry.id);
  out.member("label", entry.label);
  out.member("fileName", entry.file_name);
  out.member("sizeBytes", entry.size_bytes);
  out.member("sha256", entry.sha256);
  out.member("quantization", entry.quantization);
  out.member("approxMemoryMb", entry.approx_memory_mb);
  out.member("note", entry.note);
  out.member("repo", entry.repo);
  out.member("revision", entry.revision);
  // The state goes out as its word, not its enum number, so reordering the enum leaves the output
  // unchanged.
  out.member("state", model_state_word(info.state));
  out.member("bytesOnDisk", info.bytes_on_disk);
  // Empty when no models folder is set, because `model_info` returns before filling it.
  out.member("path", info.path);
  out.member("bundled", info.bundled);
  out.end_object();
}

}  // namespace

std::string serialize_model_info(const ModelInfo& info) {
  json::Writer out;
  write_info(out, info);
  return out.take();
}

// An empty vector still gives a valid, empty array.
std::string serialize_model_list(const std::vector<ModelInfo>& infos) {
  json::Writer out;
  out.begin_array();
  for (const auto& info : infos) write_info(out, info);
  out.end_array();
  return out.take();
}

}  // namespace zarvo::speech::models
