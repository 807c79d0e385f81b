#pragma once
// Opens an address with the desktop's default handler (browser, mail, ...).

#include <string_view>

#include "base/result.hpp"

namespace zarvo::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  virtual Result<void> open_url(std::string_view url) = 0;
};

}  // namespace zarvo::platform
