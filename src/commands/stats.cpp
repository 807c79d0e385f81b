/*
 * Replies with the store's summary as JSON; a reset wipes the store first, then sends and returns
 * one and the same empty summary.
 */
#include "commands/stats.hpp"

namespace zarvo::commands {

std::string get_usage_stats(const stats::StatsStore& store) {
  return stats::serialize_usage_summary(store.compute_usage_summary());
}

std::string reset_usage_stats(EventSink& events, stats::StatsStore& store) {
  store.reset();
  auto empty = stats::serialize_usage_summary(stats::UsageSummary{});
  (void)events.emit("usage_updated", empty);
  return empty;
}

}  // namespace zarvo::commands
