/*
 * Reports on, installs, cancels and removes the CUDA runtime. Installing and cancelling meet in
 * the shared state's install_cancel: a new installation claims it, waits for the one it replaces,
 * and passes its token to the installer, while the cancel command acts on the same object. Status
 * and hardware are determined at each call, with nothing cached here.
 */
#include "commands/cuda.hpp"

#include "base/json_writer.hpp"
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
  // A model id the catalogue does not know gets the fallback need, so advice can still be given.
  const auto entry = speech::builtin_catalogue().find_model(model_id);
  return entry ? entry->approx_memory_mb : cuda::kFallbackMemoryNeedMb;
}

void write_advice(json::Writer& w, const cuda::CudaAdvice& advice) {
  w.begin_object();
  w.member("usable", advice.usable);
  w.member("recommended", advice.recommended);
  w.member("gpu", advice.gpu);
  w.member("reason", advice.reason);
  w.end_object();
}

}  // namespace

Result<std::string> get_cuda_status(const core::AppState& state, const cuda::CudaState& cuda_state,
                                    const std::string& nvml_library) {
  // Only the model id is taken from the settings; the file and graphics card checks run after that
  // access has ended.
  const auto model_id = state.settings.read([](const core::Settings& settings) { return settings.whisper.model; });
  const auto files = cuda::cuda_runtime_status(cuda_state.config);
  const auto advice = cuda::cuda_advice(hardware::detect_gpu(nvml_library), memory_need_mb(model_id));
  json::Writer w;
  w.begin_object();
  w.member("state", cuda::runtime_state_word(files.state));
  w.member("version", files.version);
  w.member("downloadBytes", files.download_bytes);
  w.member("installedBytes", files.installed_bytes);
  w.member("bytesOnDisk", files.bytes_on_disk);
  w.member("driverPresent", files.driver_present);
  w.key("advice");
  write_advice(w, advice);
  w.end_object();
  return w.take();
}

asio::awaitable<Result<void>> install_cuda_runtime(std::shared_ptr<cuda::CudaState> cuda_state,
                                                   std::shared_ptr<EventSink> events) {
  // Asks for the status anew at each call, so the second check can see what another installation
  // finished in between. The captured reference is to a parameter in this coroutine's frame.
  const auto ready = [&cuda_state] {
    return cuda::cuda_runtime_status(cuda_state->config).state == cuda::CudaRuntimeState::ready;
  };
  // Comes before the claim, so a request with nothing to do does not replace an installation that
  // is under way.
  if (ready()) co_return Result<void>{};
  auto turn = cuda_state->install_cancel.claim();
  // The replaced installation may still verify or extract the same archive,
  // or may have finished the job meanwhile.
  co_await turn.wait_for_previous();
  // Comes before the cancel check: a request that was cancelled while waiting still succeeds when
  // the runtime is in place by now.
  if (ready()) co_return Result<void>{};
  // Replaced or cancelled while it waited: it never began.
  if (turn.token().is_cancelled()) co_return fail(AppError::cancelled());
  // This frame keeps both shared pointers and the turn until the awaited installer has ended, so
  // the config, event sink and token stay valid throughout.
  auto installing = cuda::cuda_runtime_installer(cuda_state->config, turn.token(), *events);
  co_return co_await std::move(installing);
}

Result<void> cancel_cuda_install(cuda::CudaState& cuda_state) {
  // The log line appears only when there was something to cancel; otherwise the call succeeds
  // silently.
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
