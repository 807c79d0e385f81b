#pragma once
// Which signal tone plays: the set comes from the settings, the kind from
// the moment (a dictation begins or ends). Their words appear in the log.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/config/settings.hpp"

namespace zarvo::audio {

using core::SignalToneSet;

enum class SignalToneKind : std::uint8_t { start, stopp };

std::string_view signal_tone_set_name(SignalToneSet set);
// The argument reader of play_signal_tone_set: exactly the settings' words.
std::optional<SignalToneSet> parse_signal_tone_set(std::string_view word);
std::string_view signal_tone_kind_name(SignalToneKind kind);

}  // namespace zarvo::audio
