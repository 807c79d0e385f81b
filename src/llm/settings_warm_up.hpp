#pragma once
// Starts the post-processor warm-up for a freshly saved configuration: the
// task runs on its own and nothing of its outcome reaches the caller.

#include "core/config/settings.hpp"

namespace zarvo::llm {

class SettingsWarmUp {
 public:
  virtual ~SettingsWarmUp() = default;
  // Spawns the warm-up with its own copy of the saved settings and returns
  // at once.
  virtual void spawn(core::Settings saved) = 0;
};

}  // namespace zarvo::llm
