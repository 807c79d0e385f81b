#pragma once
// Stand-ins for the subsystems this version does not contain yet: usage
// statistics, telemetry, Discord and add-ons. Each does the least it
// honestly can: nothing is recorded, sent or muted. Where a user would
// wonder, one line in the log says so.

#include <memory>

#include "addons/addon_events.hpp"
#include "discord/discord_mute.hpp"
#include "stats/count_deletion.hpp"
#include "stats/dictation_recorder.hpp"
#include "telemetry/error_counts.hpp"

namespace zarvo::lib {

struct PendingSubsystems {
  std::shared_ptr<stats::DictationRecorder> dictation_recorder;
  // The managed state "stats" as the settings save uses it.
  std::shared_ptr<stats::CountDeletion> count_deletion;
  std::shared_ptr<telemetry::ErrorCounts> error_counts;
  std::shared_ptr<discord::DiscordMute> discord;
  std::shared_ptr<addons::AddonEvents> addons;
};

PendingSubsystems pending_subsystems();

}  // namespace zarvo::lib
