/*
 * Plays signal tones without making the caller wait for the sound. play_signal_tone starts a
 * detached thread that decodes and plays one clip; play_signal_tone_set starts one for the
 * preview, which in turn starts one per tone. Failures have no caller left to return to, so they
 * end in the debug log.
 */
#include "audio/signalton.hpp"

#include <pthread.h>

#include <functional>
#include <memory>

#include "audio/signalton_clips.hpp"
#include "audio/tone_playback.hpp"
#include "base/log.hpp"
#include "base/thread_role.hpp"

namespace zarvo::audio {
namespace {

constexpr std::size_t kToneThreadStack = 2 * 1024 * 1024;

void* run_task(void* raw) {
  // Takes over the heap task given up by spawn_detached and deletes it when the work is done.
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(raw));
  (*task)();
  return nullptr;
}

// A detached thread with a small stack of its own; false when none could be
// created.
bool spawn_detached(std::function<void()> work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, kToneThreadStack);
  // Nobody joins the thread, so it has to release its own resources when it ends.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // On the heap because the thread may outlive this function's frame.
  auto task = std::make_unique<std::function<void()>>(std::move(work));
  pthread_t thread;
  const bool created = pthread_create(&thread, &attributes, run_task, task.get()) == 0;
  pthread_attr_destroy(&attributes);
  // Given up only once a thread exists; otherwise the unique_ptr deletes it here. The thread may
  // already have deleted the task by now, so it must not be dereferenced after creation.
  if (created) task.release();
  return created;
}

void log_not_played(SignalToneKind kind, SignalToneSet set, const std::string& reason) {
  log::debug(kSignaltonLogTarget, "Signalton nicht abgespielt",
             {{"ton", signal_tone_kind_name(kind)}, {"satz", signal_tone_set_name(set)}, {"grund", reason}});
}

}  // namespace

Result<void> play_wav_clip(platform::AudioHost& host, const Clock& clock, SignalToneKind kind, SignalToneSet set) {
  return play_clip(host, clock, signal_tone_clip(set, kind));
}

void signal_tone_thread(platform::AudioHost& host, SignalToneKind kind, SignalToneSet set) {
  if (auto played = play_wav_clip(host, system_clock(), kind, set); !played)
    log_not_played(kind, set, played.error().detail());
}

void play_signal_tone(platform::AudioHost& host, SignalToneKind kind, SignalToneSet set) {
  if (!spawn_detached([&host, kind, set] { signal_tone_thread(host, kind, set); }))
    log_not_played(kind, set, "Kein Thread für den Signalton");
}

void preview_tone_set(platform::AudioHost& host, SignalToneSet set) {
  play_signal_tone(host, SignalToneKind::start, set);
  // The pause runs from the launch of the start tone, not from its end, since that tone plays on
  // its own thread.
  pause_this_thread(kPreviewPause);
  play_signal_tone(host, SignalToneKind::stopp, set);
}

void play_signal_tone_set(platform::AudioHost& host, SignalToneSet set) {
  if (!spawn_detached([&host, set] { preview_tone_set(host, set); }))
    log::debug(kSignaltonLogTarget, "Vorschau nicht gestartet", {{"satz", signal_tone_set_name(set)}});
}

}  // namespace zarvo::audio
