#pragma once
// Registers the handlers of the model, engine, CUDA runtime and hardware
// commands. Their managed states: "speech" is the speech::SpeechState,
// "cuda" the speech::cuda::CudaState and "state" the core::AppState.

#include <string>

#include "base/event_sink.hpp"
#include "hardware/hardware_info.hpp"
#include "lib/dispatcher/dispatcher.hpp"
#include "speech/models/model_download.hpp"

namespace zarvo::lib {

// What these commands need besides the managed states.
struct ModelCommandServices {
  // Where "engine_status" and "model_progress" go: every window. Must outlive
  // the dispatcher and every task it starts (downloads, checks, loads).
  EventSink& events;
  // Scheme and host of the model host the model files are fetched from, no
  // trailing slash; the program keeps the default, tests point it at a
  // loopback server. (NVIDIA's download server is part of the CudaConfig
  // inside the "cuda" state.)
  std::string model_host = std::string(speech::models::kModelHost);
  // Where the hardware report and the CUDA advice read the machine: /proc,
  // /sys and the NVML library; the program keeps the defaults.
  hardware::HardwareSources hardware{};
};

// Fails only when a command name is unknown to the dispatcher or of the
// other mode.
Result<void> register_model_commands(Dispatcher& dispatcher, ModelCommandServices services);

}  // namespace zarvo::lib
