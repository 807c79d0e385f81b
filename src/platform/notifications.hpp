#pragma once
// Desktop notifications: a title and a body, nothing else.

#include <string_view>

#include "base/result.hpp"

namespace zarvo::platform {

class Notifications {
 public:
  virtual ~Notifications() = default;
  virtual Result<void> show(std::string_view title, std::string_view body) = 0;
};

}  // namespace zarvo::platform
