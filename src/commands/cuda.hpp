#pragma once
// The cuBLAS runtime and hardware commands of the pages: the runtime's
// status with the advice for the chosen model, its installation, the cancel
// of that, its removal, and the hardware report.

#include <asio.hpp>

#include <memory>
#include <string>

#include "base/event_sink.hpp"
#include "base/result.hpp"
#include "core/app_state.hpp"
#include "hardware/hardware_info.hpp"
#include "hardware/nvml_library.hpp"
#include "speech/cuda/cuda_state.hpp"

namespace zarvo::commands {

// `CudaStatus` as JSON. Never fails; detects the graphics card afresh.
Result<std::string> get_cuda_status(const core::AppState& state, const speech::cuda::CudaState& cuda,
                                    const std::string& nvml_library = std::string(hardware::kNvmlLibrary));

// Answers when the installation has ended.
asio::awaitable<Result<void>> install_cuda_runtime(std::shared_ptr<speech::cuda::CudaState> cuda,
                                                   std::shared_ptr<EventSink> events);
// Never fails, also with no installation running.
Result<void> cancel_cuda_install(speech::cuda::CudaState& cuda);
Result<void> remove_cuda_runtime(const speech::cuda::CudaState& cuda);

// `HardwareInfo` as JSON, taken afresh. Never fails.
std::string get_hardware(const hardware::HardwareSources& sources);

}  // namespace zarvo::commands
