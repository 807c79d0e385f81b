/*
 * Reads the processor's brand text with CPUID and turns the raw bytes into a displayable name; the
 * two steps are separate, so the second works on any bytes.
 */
#include "hardware/cpu_brand.hpp"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "base/text.hpp"

namespace zarvo::hardware {

std::string cpuid_brand_bytes() {
#if defined(__x86_64__) || defined(__i386__)
  constexpr unsigned kFirstBrandLeaf = 0x80000002;
  constexpr unsigned kLastBrandLeaf = 0x80000004;
  // Asking for the last leaf covers all three; three leaves of 16 bytes give 48.
  if (__get_cpuid_max(0x80000000, nullptr) < kLastBrandLeaf) return {};
  std::string bytes;
  for (unsigned leaf = kFirstBrandLeaf; leaf <= kLastBrandLeaf; ++leaf) {
    std::array<unsigned, 4> registers{};  // EAX, EBX, ECX, EDX
    __cpuid(leaf, registers[0], registers[1], registers[2], registers[3]);
    char piece[sizeof registers];
    std::memcpy(piece, registers.data(), sizeof piece);
    bytes.append(piece, sizeof piece);
  }
  return bytes;
#else
  return {};
#endif
}

// Cuts before validating, so bytes after the NUL cannot spoil the name.
std::string cpu_brand_from_bytes(std::string_view raw) {
  const auto brand = text::up_to_nul(raw);
  if (!text::is_valid_utf8(brand)) return {};
  return std::string(text::trim(brand));
}

}  // namespace zarvo::hardware
