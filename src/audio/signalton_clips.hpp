#pragma once
// The ten WAV clips built into the program (generated at build time by
// tools/signal_tones).

#include <cstdint>
#include <span>

#include "audio/signal_tone_set.hpp"

namespace zarvo::audio {

std::span<const std::uint8_t> signal_tone_clip(SignalToneSet set, SignalToneKind kind);

}  // namespace zarvo::audio
