/*
 * Makes a certificate authority that signs itself, then a server certificate signed with the
 * authority's key, and writes both certificates and the server's key as PEM files. The authority
 * comes first because the server certificate takes its issuer name and key identifier from it. The
 * authority's own key stays in memory and is gone when the constructor ends, so nothing can be
 * signed with it afterwards.
 */
#include "support/test_certificates.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zarvo::testing {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  return key;
}

// Both pointers are borrowed for the call. The key must belong to the certificate, or to the new
// one when that is null, or the signature will not verify.
struct Issuer {
  X509* certificate;  // null: the certificate signs itself
  EVP_PKEY* key;
};

// `extensions` are (NID, value) pairs in OpenSSL's configuration syntax.
Certificate new_certificate(const char* common_name, EVP_PKEY* key, Issuer issuer, long serial,
                            const std::vector<std::pair<int, const char*>>& extensions) {
  Certificate certificate(X509_new());
  require(certificate != nullptr, "allocation");
  X509* cert = certificate.get();
  // X.509 counts versions from zero: 2 means version 3, the one that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from one hour ago, so a slightly slow clock still accepts it, until 24 hours from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // A certificate that signs itself copies its own subject as issuer, so the subject has to be
  // filled in before this.
  X509* issuer_certificate = issuer.certificate != nullptr ? issuer.certificate : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(issuer_certificate));
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The extension values are worked out from this context: "hash" from the new certificate's
  // public key, "keyid" from the issuer's key identifier. Both must therefore be set already.
  X509V3_set_ctx(&context, issuer_certificate, cert, nullptr, nullptr, 0);
  for (const auto& [nid, value] : extensions) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr && X509_add_ext(cert, extension, -1) == 1, value);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
  }
  // Signing comes last because the signature covers every field and extension. The result is the
  // signature's length, 0 on failure.
  require(X509_sign(cert, issuer.key, EVP_sha256()) > 0, "signing");
  return certificate;
}

template <class WritePem>
void write_pem(const std::filesystem::path& path, WritePem write) {
  // The file is closed even when writing fails, and a failing close counts too, since buffered
  // bytes may only reach the disk there.
  FILE* file = std::fopen(path.c_str(), "w");
  require(file != nullptr, "opening a PEM file");
  const bool ok = write(file) == 1;
  require(std::fclose(file) == 0 && ok, "writing a PEM file");
}

}  // namespace

TestCertificates::TestCertificates()
    : ca_file_(folder_.path() / "ca.pem"), server_certificate_(folder_.path() / "server.pem"),
      server_key_(folder_.path() / "server-key.pem") {
  const Key ca_key = new_key();
  const Certificate ca = new_certificate("Zarvo Test CA", ca_key.get(), {nullptr, ca_key.get()}, 1,
                                         {{NID_basic_constraints, "critical,CA:TRUE"},
                                          {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                          {NID_subject_key_identifier, "hash"}});
  const Key server_key = new_key();
  const Certificate server = new_certificate("127.0.0.1", server_key.get(), {ca.get(), ca_key.get()}, 2,
                                             {{NID_basic_constraints, "critical,CA:FALSE"},
                                              {NID_key_usage, "critical,digitalSignature"},
                                              {NID_ext_key_usage, "serverAuth"},
                                              {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                              {NID_authority_key_identifier, "keyid"}});
  write_pem(ca_file_, [&](FILE* file) { return PEM_write_X509(file, ca.get()); });
  write_pem(server_certificate_, [&](FILE* file) { return PEM_write_X509(file, server.get()); });
  // Without a cipher the key is stored unencrypted, so a server can load it with no passphrase.
  write_pem(server_key_, [&](FILE* file) {
    return PEM_write_PrivateKey(file, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
}

}  // namespace zarvo::testing
