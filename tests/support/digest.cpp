/*
 * Hashes the bytes in one OpenSSL call and writes each digest byte as two hexadecimal digits, so
 * 10 becomes "0a".
 */
#include "support/digest.hpp"

#include <openssl/evp.h>

#include <fmt/format.h>

namespace zarvo::testing {

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

}  // namespace zarvo::testing
