/*
 * Turns JSON payloads into frames for the client, frame bytes back into headers and JSON values,
 * and error and close payloads into text for the user. The eight header bytes come first, since
 * their length field says how much body belongs to the frame. No state is kept between calls.
 * Encoding and parsing report failures as internal errors, while the text functions fall back to a
 * stock phrase.
 */
#include "discord/frame.hpp"

#include <exception>
#include <limits>

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/text.hpp"

namespace zarvo::discord {
namespace {

constexpr std::string_view kNoDetail = "ohne Angabe";

void put_u32(std::string& out, std::uint32_t value) {
  // Lowest byte first, whatever the machine's own order: 300 (0x12C) becomes 2C 01 00 00, and
  // get_u32 reads it back as 300.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t get_u32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

AppError unreadable(std::string_view why) {
  return AppError::internal("Antwort von Discord unlesbar: " + std::string(why));
}

// Anything unexpected gives `otherwise`: no object, no such key, or a value that is no string. The
// null that parse_body makes of an empty body is covered too.
std::string text_or(const nlohmann::json& object, std::string_view key, std::string_view otherwise) {
  if (object.is_object()) {
    const auto found = object.find(key);
    if (found != object.end() && found->is_string()) return found->get<std::string>();
  }
  return std::string(otherwise);
}

}  // namespace

Result<std::string> encode_frame(RpcOpcode opcode, const nlohmann::json& payload) {
  std::string body;
  try {
    body = json::compact_text(payload);
  } catch (const std::exception& error) {
    return fail(AppError::internal("RPC-Anfrage nicht baubar: " + std::string(error.what())));
  }
  // The length field has 32 bits. The cast below would cut a longer size, and the receiver would
  // take the rest of the body for the next header.
  if (body.size() > std::numeric_limits<std::uint32_t>::max()) {
    return fail(AppError::internal("RPC-Anfrage nicht baubar: zu lang"));
  }
  std::string frame;
  frame.reserve(kFrameHeaderBytes + body.size());
  put_u32(frame, static_cast<std::uint32_t>(opcode));
  put_u32(frame, static_cast<std::uint32_t>(body.size()));
  frame += body;
  return frame;
}

FrameHeader decode_header(const std::array<unsigned char, kFrameHeaderBytes>& bytes) {
  return {get_u32(bytes.data()), get_u32(bytes.data() + 4)};
}

Result<nlohmann::json> parse_body(std::string_view body) {
  if (body.empty()) return nlohmann::json(nullptr);
  if (!text::is_valid_utf8(body)) return fail(unreadable("kein gültiges UTF-8"));
  auto reader = json::Reader::from_text(body);
  nlohmann::json value;
  if (!reader.read_value(value) || !reader.finish()) return fail(unreadable(reader.error_text()));
  return value;
}

std::string close_message(const nlohmann::json& payload) { return text_or(payload, "message", kNoDetail); }

std::string rpc_error_text(const nlohmann::json& reply) {
  // A reply without "data" goes on as null, which ends in the general text without a code.
  const auto data = reply.is_object() && reply.contains("data") ? reply.at("data") : nlohmann::json();
  const std::string message = text_or(data, "message", kNoDetail);
  if (!data.is_object()) return "Discord meldet einen Fehler: " + message;
  const auto code = data.find("code");
  // A fractional number is no code, and neither is one beyond 64 bits.
  if (code == data.end() || !code->is_number_integer()) return "Discord meldet einen Fehler: " + message;
  // 9223372036854775808 is an integer to the check above but does not fit the signed type, where
  // it would turn into a negative code.
  if (code->is_number_unsigned() && code->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
    return "Discord meldet einen Fehler: " + message;
  }
  const auto number = code->get<std::int64_t>();
  if (number == 4006) {
    return "Discord verlangt eine Anmeldung (" + message + "). Die Freigabe in Discord muss erneut erteilt werden.";
  }
  return "Discord meldet Fehler " + std::to_string(number) + ": " + message;
}

}  // namespace zarvo::discord
