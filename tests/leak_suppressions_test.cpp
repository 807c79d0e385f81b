// Leaks the unit suite knows about and accepts, for LeakSanitizer in the
// sanitizer build. One definition serves the whole test executable.
//
// - whisper.cpp leaks its ggml context when a file fails half-way through
//   the load (a truncated model); the leak is the prebuilt library's own.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libggml-base.so\n"
         "leak:libwhisper.so\n";
}
