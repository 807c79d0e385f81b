#pragma once
// The edit key and the edit window's instruction, up to the edit run: what
// is checked and shown before the language model reworks the selection.

#include <memory>
#include <optional>

#include "session/bearbeiten_run.hpp"
#include "session/session_services.hpp"

namespace zarvo::session {

// The edit key: opens the edit window for the window in front, unless
// editing is switched off or a dictation is under way.
void open_edit_window(const SessionServices& services);

// The instruction arrived: takes the pending edit and enters post-processing;
// the run brings its target back to the front. None when there is nothing to
// run.
std::optional<BearbeitenJob> prepare_edit_run(const std::shared_ptr<const SessionServices>& services);

}  // namespace zarvo::session
