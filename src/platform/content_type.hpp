/*
 * Takes the extension from the last path segment and looks it up in a fixed table; without a match
 * the answer is the generic binary type.
 */
#pragma once
// Content type of an embedded file by its extension. Header-only: the asset
// embedder uses it at build time without the library.

#include <array>
#include <string_view>
#include <utility>

namespace zarvo::platform {

inline std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  // Counted from the last dot, dot included: "app.min.js" gives ".js".
  const auto extension = path.substr(dot);
  for (const auto& [suffix, type] : kTypes) {
    // The comparison is case-sensitive, so ".PNG" gets the generic type.
    if (suffix == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace zarvo::platform
