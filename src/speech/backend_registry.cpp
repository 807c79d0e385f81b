#include "speech/backend_registry.hpp"

#include <dlfcn.h>

#include <mutex>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "speech/library_log.hpp"
#include "speech/whisper_api.hpp"

namespace zarvo::speech {
std::filesystem::path speech_library_dir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&whisper_init_state), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  return std::filesystem::path(info.dli_fname).parent_path();
}

void register_backends(ComputeBackend compiled) {
  static std::once_flag once;
  std::call_once(once, [compiled] {
    route_library_log();
    const auto dir = speech_library_dir();
    if (compiled == ComputeBackend::cuda) {
      const auto cuda = dir / "libggml-cuda.so";
      std::error_code ignored;
      if (std::filesystem::is_regular_file(cuda, ignored) && ggml_backend_load(cuda.c_str()) == nullptr) {
        log::info(kSpeechLogTarget, "CUDA-Backend nicht ladbar, es wird der Prozessor verwendet");
      }
    }
    ggml_backend_load_all_from_path(dir.c_str());
    log::debug(kSpeechLogTarget, "Rechen-Backends registriert",
               {{"verzeichnis", dir}, {"geraete", ggml_backend_dev_count()}});
  });
}

Result<void> require_backend() {
  if (ggml_backend_dev_count() == 0) {
    return fail(AppError(ErrorKind::backend_unavailable, "cpu"));
  }
  return {};
}

}  // namespace zarvo::speech
