#pragma once
// The NVIDIA Management Library, loaded at run time so that a machine
// without the NVIDIA driver still runs. Only the calls the hardware report
// makes, declared here after NVML's public interface.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace zarvo::hardware {

inline constexpr std::string_view kNvmlLibrary = "libnvidia-ml.so.1";

// NVML's version-2 memory record; its version field is the record's size
// or-ed with the version shifted left by 24 bits.
struct NvmlMemoryV2 {
  unsigned int version;
  unsigned long long total;
  unsigned long long reserved;
  unsigned long long free;
  unsigned long long used;
};
inline constexpr unsigned int kNvmlMemoryV2Version = sizeof(NvmlMemoryV2) | (2u << 24);

struct NvmlDeviceRecord;
using NvmlDevice = NvmlDeviceRecord*;
using NvmlResult = int;  // 0 is success
inline constexpr NvmlResult kNvmlSuccess = 0;

// One initialised session with the library: open() loads it and calls
// nvmlInit_v2; the destructor calls nvmlShutdown and unloads it. A call whose
// entry point the library lacks fails like a call that NVML refused.
class NvmlLibrary {
 public:
  // Fails (internal, the reason as the detail) when the library cannot be
  // loaded, lacks nvmlInit_v2 or refuses to initialise.
  static Result<NvmlLibrary> open(const std::string& path);
  ~NvmlLibrary();
  NvmlLibrary(NvmlLibrary&& other) noexcept;
  NvmlLibrary& operator=(NvmlLibrary&&) = delete;

  NvmlResult device_by_index(unsigned int index, NvmlDevice* device) const;
  NvmlResult memory_info(NvmlDevice device, NvmlMemoryV2* memory) const;
  NvmlResult name(NvmlDevice device, char* buffer, unsigned int length) const;
  NvmlResult driver_version(char* buffer, unsigned int length) const;
  NvmlResult cuda_compute_capability(NvmlDevice device, int* major, int* minor) const;

 private:
  explicit NvmlLibrary(void* handle) : handle_(handle) {}
  template <class Function>
  Function* entry(const char* name) const;

  void* handle_;
};

}  // namespace zarvo::hardware
