#pragma once
// Start with the desktop session, with the start argument "--hidden".

#include <expected>
#include <string>

namespace zarvo::platform {

class Autostart {
 public:
  virtual ~Autostart() = default;
  // Errors are describable texts.
  virtual std::expected<bool, std::string> is_enabled() = 0;
  virtual std::expected<void, std::string> enable() = 0;
  virtual std::expected<void, std::string> disable() = 0;
};

}  // namespace zarvo::platform
