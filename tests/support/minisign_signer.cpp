/*
 * Builds minisign public-key and signature texts from an Ed25519 key pair generated per signer.
 * Both texts pass through base64, and both signatures of a signature file come from raw_sign. The
 * key id stands in the public key as well as in the signature, which is how a verifier pairs them.
 */
#include "support/minisign_signer.hpp"

namespace zarvo::testing {

std::string base64(std::string_view bytes) {
  // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock
  // appends: 42 bytes need 4 * 14 + 1 = 57, and the resize below cuts that to 56.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

MinisignSigner::MinisignSigner(std::string key_id) : key_id_(std::move(key_id)) {
  key_.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
}

std::string MinisignSigner::public_key_file() const {
  std::string raw(32, '\0');
  std::size_t length = raw.size();
  EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
  return "untrusted comment: minisign public key\n" + base64("Ed" + key_id_ + raw) + "\n";
}

std::string MinisignSigner::sign(std::string_view data, bool prehashed, const std::string& trusted) const {
  std::string message(data);
  if (prehashed) {
    // The 64-byte BLAKE2b-512 digest takes the place of the message.
    message.assign(64, '\0');
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(message.data()), &length, EVP_blake2b512(),
               nullptr);
  }
  const std::string signature = raw_sign(message);
  return "untrusted comment: signature from minisign secret key\n" +
         base64(std::string(prehashed ? "ED" : "Ed") + key_id_ + signature) + "\ntrusted comment: " + trusted + "\n" +
         base64(raw_sign(signature + trusted)) + "\n";
}

std::string MinisignSigner::raw_sign(std::string_view message) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 takes no separate digest, so none is named, and it signs in one call.
  EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  return signature;
}

}  // namespace zarvo::testing
