/*
 * Finds the table entry for a requested path and unpacks it with Brotli anew at each request,
 * falling back to the main page for unknown paths. An error results when the main page itself is
 * absent or the data does not unpack to its recorded size.
 */
#include "platform/asset_server.hpp"

#include <brotli/decode.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo::platform {
namespace {

Result<std::string> decompress(const EmbeddedAsset& asset) {
  std::string body(asset.original_size, '\0');
  std::size_t size = body.size();
  // `size` goes in as the buffer's capacity and comes back as the bytes written, so data shorter
  // than recorded is caught below too.
  const auto status = BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &size,
                                              reinterpret_cast<std::uint8_t*>(body.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != asset.original_size) {
    return fail(AppError::internal("Eingebettete Datei " + std::string(asset.path) + " ist beschädigt"));
  }
  return body;
}

}  // namespace

const EmbeddedAsset* AssetServer::find(std::string_view path) const {
  for (const auto& asset : table_) {
    // Paths must match exactly, leading slash and case included; the first of several equal
    // entries wins.
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

Result<ServedAsset> AssetServer::serve(std::string_view path) const {
  const EmbeddedAsset* asset = find(path == "/" || path.empty() ? kMainPage : path);
  if (asset == nullptr) {
    log::debug(kDesktopLogTarget, "Datei nicht eingebettet, Hauptseite wird geliefert", {{"pfad", path}});
    asset = find(kMainPage);
  }
  if (asset == nullptr) return fail(AppError::internal("Keine Hauptseite eingebettet"));
  auto body = decompress(*asset);
  TRY(body);
  return ServedAsset{std::string(asset->path), asset->content_type, std::move(*body)};
}

}  // namespace zarvo::platform
