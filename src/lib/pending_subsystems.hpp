#pragma once
// The stand-in for the subsystem this version does not contain yet: add-ons.
// It does the least it honestly can: no add-on runs, so no one answers.

#include <memory>

#include "addons/addon_events.hpp"

namespace zarvo::lib {

struct PendingSubsystems {
  std::shared_ptr<addons::AddonEvents> addons;
};

PendingSubsystems pending_subsystems();

}  // namespace zarvo::lib
