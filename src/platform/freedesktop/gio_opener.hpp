#pragma once
// Opens addresses with the desktop's default handler (GIO).

#include "platform/opener.hpp"

namespace zarvo::platform {

class GioOpener final : public Opener {
 public:
  Result<void> open_url(std::string_view url) override;
};

}  // namespace zarvo::platform
