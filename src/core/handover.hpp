#pragma once
// Early in its start the CPU build hands over to the CUDA build beside it
// when the settings allow the GPU and the machine can run it: it starts the
// CUDA build with its own arguments and ends.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/log_targets.hpp"

namespace zarvo::core {

inline constexpr std::string_view kCudaBuildName = "zarvo-voice-cuda";

// What the decision asks of the machine.
class HandoverProbe {
 public:
  virtual ~HandoverProbe() = default;
  virtual bool nvidia_driver_present() = 0;
  // Whether the CUDA runtime status is "ready".
  virtual bool cublas_ready() = 0;
};

struct HandoverContext {
  // settings.json in the program's data folder; none when the roaming data
  // folder is unknown.
  std::optional<std::filesystem::path> settings_path;
  std::filesystem::path program_dir;
  std::filesystem::path shared_cuda_dir;
  // The CUDA runtime's library files the CUDA build loads.
  std::vector<std::string> runtime_files;
  bool is_cuda_build = false;
};

struct HandOver {
  std::filesystem::path target;
};
struct Stay {
  std::string reason;
};
using HandoverDecision = std::variant<HandOver, Stay>;

HandoverDecision decide_handover(const HandoverContext& context, HandoverProbe& probe);

// The first of the shared CUDA folder and the program folder that holds
// every runtime library as a file; none when neither does.
std::optional<std::filesystem::path> cublas_library_dir(const HandoverContext& context);

// The child's LD_LIBRARY_PATH: `dir` first, then the current entries. An
// unset or empty current value adds nothing (an empty entry would mean the
// working folder). None when `dir` contains the separator ':'.
std::optional<std::string> library_path_with(const std::filesystem::path& dir, const char* current);

// Starts `target` with `args` (our own arguments without the program path)
// and the inherited environment, the library folder put first in
// LD_LIBRARY_PATH when there is one. True when the child was started; the
// caller then ends without waiting for it.
bool start_cuda_build(const std::filesystem::path& target, const std::vector<std::string>& args,
                      const HandoverContext& context);

}  // namespace zarvo::core
