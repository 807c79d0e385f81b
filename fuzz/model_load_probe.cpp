// Loads one model file into the real whisper.cpp library, the way the program
// does, inside an address-space limit that a file of that size warrants. The
// model-file fuzz target runs it for every file the check accepts: an abort,
// a crash or running out of the limit here is a file the check should have
// refused. Built without sanitizers, so the limit measures the library alone.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "speech/whisper_api.hpp"

namespace {

void quiet(ggml_log_level, const char*, void*) {}

// The weights are read into one buffer of about the file's size; the rest is
// the libraries, the vocabulary's maps and the state's small buffers.
constexpr std::uintmax_t kBaseAddressSpace = 1024ull << 20;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MODEL LIBRARY-DIR\n", argv[0]);
    return 64;
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(argv[1], error);
  if (error) return 65;
  const rlimit limit{kBaseAddressSpace + 2 * size, kBaseAddressSpace + 2 * size};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 66;

  // An abort should end the probe at once, not attach a debugger for a trace.
  setenv("GGML_NO_BACKTRACE", "1", 1);
  whisper_log_set(quiet, nullptr);
  ggml_log_set(quiet, nullptr);
  ggml_backend_load_all_from_path(argv[2]);
  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = false;
  whisper_context* context = whisper_init_from_file_with_params_no_state(argv[1], params);
  if (context == nullptr) return 2;  // refused by the library itself: no harm done
  whisper_state* state = whisper_init_state(context);
  if (state != nullptr) whisper_free_state(state);
  whisper_free(context);
  return 0;
}
