#pragma once
// Holds a fake NVML library loaded, so that detect_gpu() finds the same
// instance with the script set here.

#include <dlfcn.h>

#include <string>

#include "hardware/fake_nvml/fake_nvml_script.hpp"

namespace zarvo::testing {

class FakeNvml {
 public:
  explicit FakeNvml(const char* path) : path_(path), handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~FakeNvml() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  FakeNvml(const FakeNvml&) = delete;
  FakeNvml& operator=(const FakeNvml&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }
  void script(const FakeNvmlScript& script) const {
    reinterpret_cast<FakeNvmlSetScript*>(dlsym(handle_, "fake_nvml_set_script"))(&script);
  }
  FakeNvmlCalls calls() const { return reinterpret_cast<FakeNvmlGetCalls*>(dlsym(handle_, "fake_nvml_calls"))(); }

 private:
  std::string path_;
  void* handle_;
};

}  // namespace zarvo::testing
