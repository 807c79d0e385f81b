/*
 * Builds a double-quoted word: a$b becomes "a\$b", and empty text becomes "".
 */
#include "base/quoting.hpp"

namespace zarvo {

std::string double_quoted(std::string_view text) {
  std::string word = "\"";
  for (const char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') word += '\\';
    word += c;
  }
  return word + '"';
}

}  // namespace zarvo
