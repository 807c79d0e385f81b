// Leaks the unit suite knows about and accepts, for LeakSanitizer in the
// sanitizer build. One definition serves the whole test executable.
//
// - whisper.cpp leaks its ggml context when a file fails half-way through
//   the load (a truncated model); the leak is the prebuilt library's own.
// - The hotkey forwarder lives for the whole process and waits on a channel
//   whose sender the process-wide hook configuration keeps, so its frame is
//   still suspended when the test's runtime stops.
// - The set-up's tasks (state bridge, voice bar, tray status, idle unload)
//   live for the whole process by design and wait on the state channel of
//   an application state they keep themselves, so their frames, and what
//   they hold, are still there when the test's runtime stops.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libggml-base.so\n"
         "leak:libwhisper.so\n"
         "leak:zarvo::hotkey::start_hotkeys\n"
         "leak:zarvo::lib::setup\n";
}
