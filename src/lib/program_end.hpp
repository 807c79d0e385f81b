#pragma once
// What every way out of the program passes before the process ends, which
// runs no destructor: the session ends (a recording is dropped, Discord
// mutes and mute keys still held are taken back), then the process groups
// of the children still running (pre-warmed or working command-line
// providers, add-ons) are killed; nothing would end them otherwise.

#include <chrono>

#include "session/session_loop.hpp"

namespace zarvo::lib {

inline constexpr auto kSessionEndPatience = std::chrono::seconds(3);

// None as `session`: the program ran without one.
void end_program_work(const session::SessionHandle* session, std::chrono::milliseconds patience = kSessionEndPatience);

}  // namespace zarvo::lib
