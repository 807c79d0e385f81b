#pragma once
// The update service over HTTP(S): the manifest from one endpoint, the
// package from the address the manifest names.

#include <cstdint>
#include <memory>
#include <string>

#include "base/http/client.hpp"
#include "core/update/update_transport.hpp"

namespace zarvo::core::update {

// The largest installer the program accepts; the package is held in memory
// until its signature is checked.
inline constexpr std::uint64_t kMaxPackageBytes = 512ULL * 1024 * 1024;

class HttpUpdateTransport final : public UpdateTransport {
 public:
  // `manifest_url`: the endpoint, ".../updates/latest.json" on the update
  // host. A longer manifest (`kMaxManifestBytes`) or package than allowed
  // ends its transfer as unreachable.
  explicit HttpUpdateTransport(std::string manifest_url, http::ClientOptions options = default_options(),
                               std::uint64_t max_package_bytes = kMaxPackageBytes);

  Result<std::string> fetch_manifest() override;
  Result<std::string> download(std::string_view url, const ChunkCallback& on_chunk) override;

  static http::ClientOptions default_options();

 private:
  std::string manifest_url_;
  http::Client client_;
  std::uint64_t max_package_bytes_;
};

}  // namespace zarvo::core::update
