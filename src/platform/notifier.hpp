#pragma once
// Desktop notifications.

#include <string_view>

#include "base/result.hpp"

namespace zarvo::platform {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Fails with a describable error when no notification service answers.
  virtual Result<void> notify(std::string_view title, std::string_view body) = 0;
};

}  // namespace zarvo::platform
