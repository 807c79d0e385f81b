#pragma once
// Answers page requests from the embedded files: decompressed bytes with their
// content type; a path that is not in the table gets the main page, so the
// pages' own routes load the application.

#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/embedded_asset.hpp"

namespace zarvo::platform {

inline constexpr std::string_view kMainPage = "/index.html";

struct ServedAsset {
  std::string path;  // the entry that answered
  std::string_view content_type;
  std::string body;

  bool is_html() const { return content_type.starts_with("text/html"); }
};

class AssetServer {
 public:
  explicit AssetServer(std::span<const EmbeddedAsset> table) : table_(table) {}

  Result<ServedAsset> serve(std::string_view path) const;
  const EmbeddedAsset* find(std::string_view path) const;

 private:
  std::span<const EmbeddedAsset> table_;
};

}  // namespace zarvo::platform
