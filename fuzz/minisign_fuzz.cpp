// minisign public keys and signature files as the configuration and the
// update service give them.

#include "base/base64.hpp"
#include "core/update/minisign.hpp"
#include "fuzz_input.hpp"

namespace {
// A key of the seed corpus's signatures (base64 of "Ed", the id, 32 bytes).
constexpr std::string_view kKeyLine = "RWQSNFZ4kKu83gABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarvo::core::update;
  const auto text = zarvo::fuzz::as_text(data, size);
  (void)parse_public_key(text);
  (void)zarvo::base64_decode(text);
  static const auto key = parse_public_key(kKeyLine);
  if (!key) zarvo::fuzz::finding("the target's own key does not parse");
  (void)verify_minisign("#!/bin/sh\necho installiert\n", text, *key);
  return 0;
}
