#pragma once
// The update service over HTTP(S): the manifest from one endpoint, the
// package from the address the manifest names.

#include <memory>
#include <string>

#include "base/http/client.hpp"
#include "core/update/update_transport.hpp"

namespace zarvo::core::update {

class HttpUpdateTransport final : public UpdateTransport {
 public:
  // `manifest_url`: the endpoint, ".../updates/latest.json" on the update
  // host.
  explicit HttpUpdateTransport(std::string manifest_url, http::ClientOptions options = default_options());

  Result<std::string> fetch_manifest() override;
  Result<std::string> download(std::string_view url, const ChunkCallback& on_chunk) override;

  static http::ClientOptions default_options();

 private:
  std::string manifest_url_;
  http::Client client_;
};

}  // namespace zarvo::core::update
