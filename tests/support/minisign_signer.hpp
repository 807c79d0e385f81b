#pragma once
// A minisign key pair made for one test, signing the way the minisign tool
// does.

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

namespace zarvo::testing {

std::string base64(std::string_view bytes);

class MinisignSigner {
 public:
  explicit MinisignSigner(std::string key_id = "12345678");

  // The text of the public-key file.
  std::string public_key_file() const;
  // The four lines of a signature file; prehashed is the "ED" form.
  std::string sign(std::string_view data, bool prehashed = true,
                   const std::string& trusted = "timestamp:1 file:pkg") const;

 private:
  std::string raw_sign(std::string_view message) const;

  std::string key_id_;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

}  // namespace zarvo::testing
