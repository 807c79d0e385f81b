#pragma once
// Dictation events for the running add-ons.

#include <asio.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "core/config/settings.hpp"

namespace zarvo::addons {

class AddonEvents {
 public:
  virtual ~AddonEvents() = default;
  // Sends the event to every running add-on that listens for it, one after
  // the other, and gives the first non-empty `mode` they answered. A failing
  // add-on is logged and skipped; this never fails.
  virtual asio::awaitable<std::optional<std::string>> deliver_event(std::string event, core::AddonSettings settings,
                                                                    std::optional<std::string> payload_json) = 0;
};

inline constexpr std::string_view kRecordingStarted = "recording.started";
inline constexpr std::string_view kRecordingStopped = "recording.stopped";
inline constexpr std::string_view kTranscriptFinal = "transcript.final";

}  // namespace zarvo::addons
