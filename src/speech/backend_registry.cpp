#include "speech/backend_registry.hpp"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <string>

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

namespace {

// Why the CUDA back end gives no device; none when it gives one.
std::optional<std::string> cuda_backend_problem(const std::filesystem::path& dir) {
  const auto library = dir / kCudaBackendFile;
  std::error_code error;
  if (!std::filesystem::is_regular_file(library, error)) return "nicht vorhanden: " + library.string();
  // A library NVIDIA's runtime cannot be loaded for fails here cleanly; the
  // loader's reason went to the library log.
  ggml_backend_reg* reg = ggml_backend_load(library.c_str());
  if (reg == nullptr) return "nicht ladbar: " + library.string();
  // Loaded, but the runtime found no usable card (or failed to start).
  if (ggml_backend_reg_dev_count(reg) == 0) return "keine CUDA-Karte verwendbar";
  return std::nullopt;
}

}  // namespace

void register_backends(ComputeBackend compiled, const std::filesystem::path& cuda_dir) {
  static std::once_flag once;
  std::call_once(once, [compiled, &cuda_dir] {
    route_library_log();
    const auto dir = speech_library_dir();
    if (compiled == ComputeBackend::cuda) {
      if (const auto problem = cuda_backend_problem(cuda_dir)) {
        log::warn(kSpeechLogTarget, "CUDA-Backend nicht verfügbar, es wird der Prozessor verwendet",
                  {{"grund", *problem}});
      } else {
        log::info(kSpeechLogTarget, "CUDA-Backend geladen", {{"verzeichnis", cuda_dir}});
      }
    }
    ggml_backend_load_all_from_path(dir.c_str());
    log::debug(kSpeechLogTarget, "Rechen-Backends registriert",
               {{"fassung", backend_word(compiled)}, {"verzeichnis", dir}, {"geraete", ggml_backend_dev_count()}});
  });
}

Result<void> require_backend() {
  if (ggml_backend_dev_count() == 0) {
    return fail(AppError(ErrorKind::backend_unavailable, "cpu"));
  }
  return {};
}

}  // namespace zarvo::speech
