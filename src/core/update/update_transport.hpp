#pragma once
// What the update needs of the network: the release manifest and the
// package. Both calls block; the update commands run them on the blocking
// pool.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace zarvo::core::update {

// Called once per received chunk with its length and the announced total
// length (Content-Length), when there is one.
using ChunkCallback = std::function<void(std::size_t chunk, std::optional<std::uint64_t> total)>;

class UpdateTransport {
 public:
  virtual ~UpdateTransport() = default;
  // The manifest's text; update_unreachable when the service gives no
  // successful answer.
  virtual Result<std::string> fetch_manifest() = 0;
  // The whole package, requested with Accept: application/octet-stream;
  // update_unreachable for any failure of the transfer or a status other
  // than success.
  virtual Result<std::string> download(std::string_view url, const ChunkCallback& on_chunk) = 0;
};

}  // namespace zarvo::core::update
