#pragma once
// Desktop notifications over the freedesktop notification service.

#include <string>

#include "platform/notifier.hpp"

namespace zarvo::platform {

class LibnotifyNotifier final : public Notifier {
 public:
  explicit LibnotifyNotifier(std::string app_name);
  ~LibnotifyNotifier() override;

  Result<void> notify(std::string_view title, std::string_view body) override;

 private:
  bool initialised_;
};

}  // namespace zarvo::platform
