#pragma once
// The processor's brand string as the CPUID instruction reports it.

#include <string>
#include <string_view>

namespace zarvo::hardware {

// The 48 raw bytes of the extended leaves 0x80000002..0x80000004; empty when
// the processor has no such leaves (or is no x86 processor).
std::string cpuid_brand_bytes();

// The name shown for raw brand bytes: cut at the first NUL, trimmed of
// Unicode white space; empty when nothing is left or the bytes are not
// valid UTF-8.
std::string cpu_brand_from_bytes(std::string_view raw);

}  // namespace zarvo::hardware
