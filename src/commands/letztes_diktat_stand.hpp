#pragma once
// Whether a last dictation is kept for reworking, and for which program;
// its text never leaves the back end.

#include <string>

#include "core/app_state.hpp"

namespace zarvo::commands {

// {"vorhanden": bool, "ziel": program name or null}.
std::string get_letztes_diktat_stand(const core::AppState& state);

}  // namespace zarvo::commands
