#include "speech/backend_registry.hpp"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

std::atomic<bool> cuda_device{false};

// Loaded first, the runtime's libraries meet the back end's needs by their
// names wherever the loader would look. A library whose own needs are not
// met yet is tried again once another one has loaded; one that cannot be
// loaded at all is left to the back end's load, which then fails with the
// loader's reason. The libraries stay loaded for the whole run.
void preload_runtime(std::vector<std::filesystem::path> libraries) {
  for (bool loaded_one = true; loaded_one;) {
    loaded_one = false;
    std::erase_if(libraries, [&loaded_one](const std::filesystem::path& library) {
      if (dlopen(library.c_str(), RTLD_NOW) == nullptr) return false;
      loaded_one = true;
      return true;
    });
  }
}

// Why the CUDA back end gives no device; none when it gives one.
std::optional<std::string> cuda_backend_problem(const CudaBackendPlaces& places) {
  const auto library = places.backend_dir / kCudaBackendFile;
  std::error_code error;
  if (!std::filesystem::is_regular_file(library, error)) return "nicht vorhanden: " + library.string();
  preload_runtime(places.runtime_libraries);
  // A library NVIDIA's runtime cannot be loaded for fails here cleanly; the
  // loader's reason went to the library log.
  ggml_backend_reg* reg = ggml_backend_load(library.c_str());
  if (reg == nullptr) return "nicht ladbar: " + library.string();
  // Loaded, but the runtime found no usable card (or failed to start).
  if (ggml_backend_reg_dev_count(reg) == 0) return "keine CUDA-Karte verwendbar";
  return std::nullopt;
}

}  // namespace

void register_backends(ComputeBackend compiled, const CudaBackendPlaces& cuda) {
  static std::once_flag once;
  std::call_once(once, [compiled, &cuda] {
    route_library_log();
    const auto dir = speech_library_dir();
    if (compiled == ComputeBackend::cuda) {
      if (const auto problem = cuda_backend_problem(cuda)) {
        log::warn(kSpeechLogTarget, "CUDA-Backend nicht verfügbar, es wird der Prozessor verwendet",
                  {{"grund", *problem}});
      } else {
        cuda_device.store(true);
        log::info(kSpeechLogTarget, "CUDA-Backend geladen", {{"verzeichnis", cuda.backend_dir}});
      }
    }
    ggml_backend_load_all_from_path(dir.c_str());
    log::debug(kSpeechLogTarget, "Rechen-Backends registriert",
               {{"fassung", backend_word(compiled)}, {"verzeichnis", dir}, {"geraete", ggml_backend_dev_count()}});
  });
}

bool cuda_device_registered() { return cuda_device.load(); }

Result<void> require_backend() {
  if (ggml_backend_dev_count() == 0) {
    return fail(AppError(ErrorKind::backend_unavailable, "cpu"));
  }
  return {};
}

}  // namespace zarvo::speech
