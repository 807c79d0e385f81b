/*
 * Loads NVML with dlopen and forwards each query to a function looked up by name. open() yields an
 * object only after nvmlInit_v2 succeeded, so its destructor can pair that with one nvmlShutdown.
 * The handle is the only state; a null handle marks a moved-from object.
 */
#include "hardware/nvml_library.hpp"

#include <dlfcn.h>

#include <utility>

namespace zarvo::hardware {
namespace {

// Differs from kNvmlSuccess, so callers that test for success treat a missing function as a
// refusal.
constexpr NvmlResult kMissingEntryPoint = -1;

using InitFunction = NvmlResult();
using ShutdownFunction = NvmlResult();
using DeviceByIndexFunction = NvmlResult(unsigned int, NvmlDevice*);
using MemoryInfoFunction = NvmlResult(NvmlDevice, NvmlMemoryV2*);
using NameFunction = NvmlResult(NvmlDevice, char*, unsigned int);
using DriverVersionFunction = NvmlResult(char*, unsigned int);
using ComputeCapabilityFunction = NvmlResult(NvmlDevice, int*, int*);

template <class Function, class... Arguments>
NvmlResult call(Function* function, Arguments... arguments) {
  return function != nullptr ? function(arguments...) : kMissingEntryPoint;
}

}  // namespace

// Gives null for an unknown name, which call() catches. Function must match the library's real
// signature, as the cast checks nothing.
template <class Function>
Function* NvmlLibrary::entry(const char* name) const {
  return reinterpret_cast<Function*>(dlsym(handle_, name));
}

Result<NvmlLibrary> NvmlLibrary::open(const std::string& path) {
  // RTLD_NOW resolves symbols at once, so an unresolved one fails here and not in a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    return fail(AppError::internal(error != nullptr ? error : "the library could not be loaded"));
  }
  // Looked up without an NvmlLibrary, whose destructor would call nvmlShutdown even after a failed
  // start.
  auto* init = reinterpret_cast<InitFunction*>(dlsym(handle, "nvmlInit_v2"));
  const NvmlResult result = init != nullptr ? init() : kMissingEntryPoint;
  if (result != kNvmlSuccess) {
    dlclose(handle);
    if (init == nullptr) return fail(AppError::internal("the library has no function nvmlInit_v2"));
    return fail(AppError::internal("nvmlInit_v2 failed with NVML error " + std::to_string(result)));
  }
  return NvmlLibrary(handle);
}

// Empties the source, so that only one object shuts down and unloads.
NvmlLibrary::NvmlLibrary(NvmlLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

NvmlLibrary::~NvmlLibrary() {
  if (handle_ == nullptr) return;
  // Must precede dlclose, since the function lives in the library being unloaded.
  call(entry<ShutdownFunction>("nvmlShutdown"));
  dlclose(handle_);
}

NvmlResult NvmlLibrary::device_by_index(unsigned int index, NvmlDevice* device) const {
  return call(entry<DeviceByIndexFunction>("nvmlDeviceGetHandleByIndex_v2"), index, device);
}

NvmlResult NvmlLibrary::memory_info(NvmlDevice device, NvmlMemoryV2* memory) const {
  return call(entry<MemoryInfoFunction>("nvmlDeviceGetMemoryInfo_v2"), device, memory);
}

NvmlResult NvmlLibrary::name(NvmlDevice device, char* buffer, unsigned int length) const {
  return call(entry<NameFunction>("nvmlDeviceGetName"), device, buffer, length);
}

NvmlResult NvmlLibrary::driver_version(char* buffer, unsigned int length) const {
  return call(entry<DriverVersionFunction>("nvmlSystemGetDriverVersion"), buffer, length);
}

NvmlResult NvmlLibrary::cuda_compute_capability(NvmlDevice device, int* major, int* minor) const {
  return call(entry<ComputeCapabilityFunction>("nvmlDeviceGetCudaComputeCapability"), device, major, minor);
}

}  // namespace zarvo::hardware
