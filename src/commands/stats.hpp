#pragma once
// The dashboard's statistics commands.

#include <string>

#include "base/event_sink.hpp"
#include "stats/stats_store.hpp"

namespace zarvo::commands {

// The summary as JSON.
std::string get_usage_stats(const stats::StatsStore& store);
// Wipes the statistics, sends "usage_updated" with the empty summary and
// answers with it; a failed save or send does not fail the command.
std::string reset_usage_stats(EventSink& events, stats::StatsStore& store);

}  // namespace zarvo::commands
