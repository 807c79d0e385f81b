#pragma once
// Signal tones: fire-and-forget playback of the built-in clips, each on a
// short-lived thread of its own, and the preview of a whole set.

#include <chrono>
#include <string>

#include "audio/signal_tone_set.hpp"
#include "base/clock.hpp"
#include "base/result.hpp"
#include "platform/audio_host.hpp"

namespace zarvo::audio {

inline constexpr std::chrono::milliseconds kPreviewPause{1500};

// Returns at once; a tone that cannot play leaves a DEBUG line only. `host`
// must outlive the tone (the process-wide host does).
void play_signal_tone(platform::AudioHost& host, SignalToneKind kind, SignalToneSet set);

// The body of the tone's thread.
void signal_tone_thread(platform::AudioHost& host, SignalToneKind kind, SignalToneSet set);
Result<void> play_wav_clip(platform::AudioHost& host, const Clock& clock, SignalToneKind kind, SignalToneSet set);

// Start tone, a pause of kPreviewPause, stop tone; blocks for the pause.
void preview_tone_set(platform::AudioHost& host, SignalToneSet set);

// The body of the command play_signal_tone_set: runs the preview on a thread
// of its own and returns at once.
void play_signal_tone_set(platform::AudioHost& host, SignalToneSet set);

}  // namespace zarvo::audio
