/*
 * Builds requests by chained calls and encodes their form bodies. The JSON and form helpers both
 * go through with_body, which stores the bytes and adds the matching Content-Type header.
 */
#include "base/http/request.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/url_encoding.hpp"

namespace zarvo::http {
namespace {

// Independent of the locale, and bytes outside A to Z stay as they are.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view method_name(Method method) {
  switch (method) {
    case Method::get: return "GET";
    case Method::head: return "HEAD";
    case Method::post: return "POST";
    case Method::put: return "PUT";
    case Method::patch: return "PATCH";
    case Method::delete_: return "DELETE";
  }
  // Reached only by a value outside the enumeration.
  return "GET";
}

Request& Request::with_header(std::string name, std::string value) {
  headers.push_back({std::move(name), std::move(value)});
  return *this;
}

// Appends a Content-Type without replacing one set earlier, and find_header would return the
// earlier one.
Request& Request::with_body(std::string bytes, std::string content_type) {
  body = std::move(bytes);
  return with_header("Content-Type", std::move(content_type));
}

Request& Request::with_json(std::string json_text) { return with_body(std::move(json_text), "application/json"); }

Request& Request::with_form(FormFields fields) {
  return with_body(form_encode(fields), "application/x-www-form-urlencoded");
}

std::optional<std::string_view> find_header(std::span<const Header> headers, std::string_view name) {
  const auto found = std::ranges::find_if(headers, [&](const Header& header) {
    return std::ranges::equal(header.name, name, {}, ascii_lower, ascii_lower);
  });
  if (found == headers.end()) return std::nullopt;
  // The view points into the header's own string, so it must not outlive or survive a change to
  // the list.
  return found->value;
}

Header range_from(std::uint64_t offset) { return {"Range", fmt::format("bytes={}-", offset)}; }

std::string form_encode(FormFields fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Even a field with empty name and value adds "=", so empty output means the first field.
    if (!out.empty()) out += '&';
    out += form_url_encode(name);
    out += '=';
    out += form_url_encode(value);
  }
  return out;
}

}  // namespace zarvo::http
