#include "commands/cuda.hpp"

#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "hardware/gpu_info.hpp"
#include "speech/cuda/cuda_advice.hpp"
#include "speech/cuda/remove_runtime.hpp"
#include "speech/cuda/runtime_installer.hpp"
#include "speech/cuda/runtime_status.hpp"
#include "speech/models/model_catalogue.hpp"

namespace zarvo::commands {
namespace {

namespace cuda = speech::cuda;

// Every catalogue row counts, the voice-activity model included.
std::uint64_t memory_need_mb(const std::string& model_id) {
  const auto entry = speech::builtin_catalogue().find_model(model_id);
  return entry ? entry->approx_memory_mb : cuda::kFallbackMemoryNeedMb;
}

nlohmann::ordered_json advice_json(const cuda::CudaAdvice& advice) {
  return {{"usable", advice.usable},
          {"recommended", advice.recommended},
          {"gpu", advice.gpu ? nlohmann::ordered_json(*advice.gpu) : nlohmann::ordered_json(nullptr)},
          {"reason", advice.reason ? nlohmann::ordered_json(*advice.reason) : nlohmann::ordered_json(nullptr)}};
}

}  // namespace

Result<std::string> get_cuda_status(const core::AppState& state, const cuda::CudaState& cuda_state,
                                    const std::string& nvml_library) {
  const auto model_id = state.settings.read([](const core::Settings& settings) { return settings.whisper.model; });
  const auto files = cuda::cuda_runtime_status(cuda_state.config);
  const auto advice = cuda::cuda_advice(hardware::detect_gpu(nvml_library), memory_need_mb(model_id));
  const nlohmann::ordered_json status{
      {"state", std::string(cuda::runtime_state_word(files.state))},
      {"version", files.version},
      {"downloadBytes", files.download_bytes},
      {"installedBytes", files.installed_bytes},
      {"bytesOnDisk", files.bytes_on_disk},
      {"driverPresent", files.driver_present},
      {"advice", advice_json(advice)},
  };
  return status.dump();
}

asio::awaitable<Result<void>> install_cuda_runtime(std::shared_ptr<cuda::CudaState> cuda_state,
                                                   std::shared_ptr<EventSink> events) {
  const auto ready = [&cuda_state] {
    return cuda::cuda_runtime_status(cuda_state->config).state == cuda::CudaRuntimeState::ready;
  };
  if (ready()) co_return Result<void>{};
  auto turn = cuda_state->install_cancel.claim();
  // The replaced installation may still verify or extract the same archive,
  // or may have finished the job meanwhile.
  co_await turn.wait_for_previous();
  if (ready()) co_return Result<void>{};
  // Replaced or cancelled while it waited: it never began.
  if (turn.token().is_cancelled()) co_return fail(AppError::cancelled());
  auto installing = cuda::cuda_runtime_installer(cuda_state->config, turn.token(), *events);
  co_return co_await std::move(installing);
}

Result<void> cancel_cuda_install(cuda::CudaState& cuda_state) {
  if (cuda_state.install_cancel.cancel()) log::info(kCudaLogTarget, "Download der CUDA-Laufzeit wird abgebrochen");
  return {};
}

Result<void> remove_cuda_runtime(const cuda::CudaState& cuda_state) {
  return cuda::remove_cuda_runtime(cuda_state.config);
}

std::string get_hardware(const hardware::HardwareSources& sources) {
  return hardware::hardware_json(hardware::detect_hardware(sources));
}

}  // namespace zarvo::commands
