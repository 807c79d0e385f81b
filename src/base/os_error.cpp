#include "base/os_error.hpp"

#include <cstring>

namespace zarvo {

std::string os_error_text(int code) {
  // strerror is not thread-safe; the GNU strerror_r returns its own text.
  char buffer[256] = {};
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace zarvo
