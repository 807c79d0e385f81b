/*
 * Serialises a front-end error as JSON and passes on the sink's result.
 */
#include "base/event_sink.hpp"

namespace zarvo {

Result<void> emit_error_event(EventSink& sink, const IpcError& error) {
  return sink.emit("error", ipc_error_json(error));
}

}  // namespace zarvo
