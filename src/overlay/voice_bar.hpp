#pragma once
// The voice bar's back end: at set-up it becomes click-through and unable to
// take the focus and is placed once; then one task shows, places and raises
// it while a dictation is active and hides it otherwise, and another lets
// clicks reach it only over its buttons.

#include <asio/awaitable.hpp>

#include <memory>

#include "base/runtime/runtime.hpp"
#include "core/app_state.hpp"
#include "overlay/klickzone_slot.hpp"
#include "platform/desktop.hpp"

namespace zarvo::overlay {

// recording, processing, post_processing, inserting and cancelling; not
// idle and error.
bool voicebar_active(core::SessionState state);

// Once, from the setup closure, after the click-zone slot is registered.
// Never fails: without the window `voicebar` it logs and starts nothing.
void setup_voicebar(runtime::Runtime& runtime, std::shared_ptr<platform::Desktop> desktop,
                    std::shared_ptr<const core::AppState> state, std::shared_ptr<KlickzoneSlot> zone);

// Acts on every change after the subscription; ends when the state channel
// closes or the window is gone. The state is held weakly: the channel lives
// inside it, and a strong hold would keep the channel open for ever.
asio::awaitable<void> voicebar_visibility_task(std::shared_ptr<platform::Desktop> desktop,
                                               std::weak_ptr<const core::AppState> state,
                                               core::StateWatch::Receiver states);

}  // namespace zarvo::overlay
