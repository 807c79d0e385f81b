#pragma once
// SHA-256 over bytes that arrive piece by piece (a download, a file read in
// blocks).

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

namespace zarvo {

class Sha256 {
 public:
  Sha256();
  void add(std::string_view piece);
  // 64 lower-case hexadecimal characters; ends the digest.
  std::string finish();

 private:
  struct Free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> context_;
};

}  // namespace zarvo
