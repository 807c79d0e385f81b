#pragma once
// A certificate authority and a server certificate it signed for 127.0.0.1
// and localhost, made afresh with OpenSSL in a temporary folder that goes
// away with the object. Clients that trust ca_file() accept the TLS fake
// server; clients that do not must refuse it.

#include <filesystem>

#include "support/temp_dir.hpp"

namespace zarvo::testing {

class TestCertificates {
 public:
  TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  const std::filesystem::path& ca_file() const { return ca_file_; }
  const std::filesystem::path& server_certificate() const { return server_certificate_; }
  const std::filesystem::path& server_key() const { return server_key_; }

 private:
  TempDir folder_;
  std::filesystem::path ca_file_;
  std::filesystem::path server_certificate_;
  std::filesystem::path server_key_;
};

}  // namespace zarvo::testing
