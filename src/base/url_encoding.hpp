#pragma once
// The two ways bytes are written into a URL or a form body. They differ in
// three characters, and a peer reads each by its own rule, so the name says
// which one a caller means.

#include <string>
#include <string_view>

namespace zarvo {

// Percent-encoding (RFC 3986): the unreserved characters (letters, digits
// and -._~) stay, every other byte becomes %XX. For a path segment, and for
// form fields a peer decodes as percent-encoded.
std::string percent_encode(std::string_view text);

// application/x-www-form-urlencoded (the HTML form rule): letters, digits
// and *-._ stay, a blank becomes '+', every other byte %XX.
std::string form_url_encode(std::string_view text);

}  // namespace zarvo
