/*
 * Feeds the pieces into one OpenSSL digest context and turns the final digest into hex text; after
 * finish() the context takes no further add().
 */
#include "base/sha256.hpp"

#include <span>

#include "base/hex.hpp"

namespace zarvo {

Sha256::Sha256() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr); }

void Sha256::add(std::string_view piece) { EVP_DigestUpdate(context_.get(), piece.data(), piece.size()); }

std::string Sha256::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(context_.get(), digest, &length);
  return hex_text(std::span(digest, length));
}

}  // namespace zarvo
