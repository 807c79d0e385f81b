#pragma once
// Start with the desktop session, with the start argument "--hidden".

#include "base/result.hpp"

namespace zarvo::platform {

class Autostart {
 public:
  virtual ~Autostart() = default;
  // A failure says, in its detail, what failed and where.
  virtual Result<bool> is_enabled() = 0;
  virtual Result<void> enable() = 0;
  virtual Result<void> disable() = 0;
};

}  // namespace zarvo::platform
