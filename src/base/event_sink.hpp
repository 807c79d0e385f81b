#pragma once
// Where back-end events go: every page of every window, and listeners inside
// the back end. Only the application shell knows how they get there; every
// other module talks to this interface.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace zarvo {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // `payload_json` is the event's payload as JSON text.
  virtual Result<void> emit(std::string_view event, std::string payload_json) = 0;
};

// Sends the event "error" with the error's front-end form; the result is the
// delivery's, and nothing is logged here.
Result<void> emit_error_event(EventSink& sink, const IpcError& error);

}  // namespace zarvo
