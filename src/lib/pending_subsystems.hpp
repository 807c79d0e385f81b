#pragma once
// Stand-ins for the subsystems this version does not contain yet:
// post-processing and add-ons. Each
// does the least it honestly can: nothing is recorded, sent or muted, and
// post-processing hands the raw text back as not done. Where a user would
// wonder, one line in the log says so.

#include <memory>

#include "addons/addon_events.hpp"
#include "llm/post_processor.hpp"
#include "llm/settings_warm_up.hpp"

namespace zarvo::lib {

struct PendingSubsystems {
  std::shared_ptr<llm::PostProcessor> post_processor;
  // The managed state "llm" as the settings save uses it.
  std::shared_ptr<llm::SettingsWarmUp> settings_warm_up;
  std::shared_ptr<addons::AddonEvents> addons;
};

PendingSubsystems pending_subsystems();

}  // namespace zarvo::lib
