#pragma once
// The frames of the Discord client's local RPC interface: an opcode and a
// body length, both 32-bit little endian, then the body, one JSON value as
// compact UTF-8 text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace zarvo::discord {

enum class RpcOpcode : std::uint32_t { handshake = 0, frame = 1, close = 2, ping = 3, pong = 4 };

inline constexpr std::size_t kFrameHeaderBytes = 8;
// Longer bodies are refused before anything is allocated for them.
inline constexpr std::uint32_t kMaxFrameBody = 1'048'576;

struct FrameHeader {
  std::uint32_t opcode = 0;
  std::uint32_t length = 0;
};

// One buffer of exactly header and body; a payload that cannot be written
// as JSON fails with "RPC-Anfrage nicht baubar: …".
Result<std::string> encode_frame(RpcOpcode opcode, const nlohmann::json& payload);
FrameHeader decode_header(const std::array<unsigned char, kFrameHeaderBytes>& bytes);
// An empty body is null; anything but one JSON value (white space after it
// allowed) fails with "Antwort von Discord unlesbar: …".
Result<nlohmann::json> parse_body(std::string_view body);

// The text of a close payload: its "message", else "ohne Angabe".
std::string close_message(const nlohmann::json& payload);
// The German text of an "ERROR" reply, by its data's code and message.
std::string rpc_error_text(const nlohmann::json& reply);

}  // namespace zarvo::discord
