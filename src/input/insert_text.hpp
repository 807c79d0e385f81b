#pragma once
// One insertion as the pipeline and the edit run call it: the state moves to
// `inserting`, the insertion runs on the blocking pool, and its outcome is
// logged and told to the pages here. The caller moves the state on.

#include <asio.hpp>

#include <memory>
#include <optional>
#include <string>

#include "base/event_sink.hpp"
#include "core/app_state.hpp"
#include "input/insertion.hpp"
#include "input/target.hpp"
#include "input/waits.hpp"
#include "platform/insertion_parts.hpp"

namespace zarvo::input {

// Where the text went, absent on every failure (already reported).
// `groundwork` (may be null): what was done ahead for this insertion.
asio::awaitable<std::optional<std::string>> insert_text(std::shared_ptr<EventSink> events,
                                                        std::shared_ptr<core::AppState> state,
                                                        platform::InsertionParts parts, Waits waits,
                                                        core::Settings settings, std::string text,
                                                        std::optional<core::TargetWindow> start,
                                                        std::shared_ptr<InsertionGroundwork> groundwork = nullptr);

}  // namespace zarvo::input
