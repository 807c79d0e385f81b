/*
 * Creates a random version 4 UUID in lowercase and checks whether a text has that layout. Both
 * functions walk the same group table, so the form written and the form accepted stay in step.
 */
#include "telemetry/installation_id.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "base/hex.hpp"
#include "base/log.hpp"
#include "base/os_error.hpp"

namespace zarvo::telemetry {
namespace {

// Hex digits per group, 32 in all for 16 bytes. Each number must be even, since a group is filled
// with whole bytes.
constexpr std::array<std::size_t, 5> kGroups{8, 4, 4, 4, 12};

bool lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::optional<std::string> create_installation_id() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // May deliver fewer bytes than asked for or be interrupted by a signal, so the loop goes on
    // until all 16 are there.
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      log::error(kInstallationIdLogTarget, "Kennung nicht erzeugbar", {{"error", os_error_text(errno)}});
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(got);
  }
  // Puts the version 4 into the upper half of byte 6, so 0xAB becomes 0x4B, and the variant into
  // the top two bits of byte 8, so 0xFF becomes 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::string id;
  std::size_t at = 0;
  for (const std::size_t group : kGroups) {
    if (!id.empty()) id += '-';
    id += hex_text(std::span(bytes).subspan(at, group / 2));
    at += group / 2;
  }
  return id;
}

// Tests the layout alone, not the version or variant digits. Uppercase digits are refused, and so
// is anything after the 36th character.
bool is_installation_id(std::string_view text) {
  std::size_t at = 0;
  for (const std::size_t group : kGroups) {
    if (at != 0) {
      if (at >= text.size() || text[at] != '-') return false;
      ++at;
    }
    for (std::size_t i = 0; i < group; ++i, ++at) {
      if (at >= text.size() || !lower_hex(text[at])) return false;
    }
  }
  return at == text.size();
}

}  // namespace zarvo::telemetry
