// A stand-in for the NVIDIA Management Library with the entry points the
// hardware report looks up; built once with and once without the memory
// query, and once reporting a card from the start.

#include "fake_nvml_script.hpp"

namespace {

#ifdef FAKE_NVML_CARD
// A card as a user has it, for a program that loads this library under
// NVML's own name and never sets a script.
FakeNvmlScript card_script() {
  FakeNvmlScript card;
  card.total_bytes = 12ull << 30;
  card.free_bytes = 10ull << 30;
  const char name[] = "NVIDIA GeForce RTX 3060";
  for (unsigned i = 0; i < sizeof name; ++i) card.name[i] = name[i];
  const char driver[] = "550.54.15";
  for (unsigned i = 0; i < sizeof driver; ++i) card.driver[i] = driver[i];
  card.major = 8;
  card.minor = 6;
  return card;
}
FakeNvmlScript script = card_script();
#else
FakeNvmlScript script;
#endif
FakeNvmlCalls calls;

struct MemoryV2 {
  unsigned int version;
  unsigned long long total;
  unsigned long long reserved;
  unsigned long long free;
  unsigned long long used;
};

int fake_device = 0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void fake_nvml_set_script(const FakeNvmlScript* new_script) {
  script = *new_script;
  calls = {};
}

__attribute__((visibility("default"))) FakeNvmlCalls fake_nvml_calls() { return calls; }

__attribute__((visibility("default"))) int nvmlInit_v2() {
  ++calls.inits;
  return script.init_result;
}

__attribute__((visibility("default"))) int nvmlShutdown() {
  ++calls.shutdowns;
  return 0;
}

__attribute__((visibility("default"))) int nvmlDeviceGetHandleByIndex_v2(unsigned int, void** device) {
  if (script.handle_result != 0) return script.handle_result;
  *device = &fake_device;
  return 0;
}

#ifndef FAKE_NVML_WITHOUT_MEMORY_INFO
__attribute__((visibility("default"))) int nvmlDeviceGetMemoryInfo_v2(void*, MemoryV2* memory) {
  calls.memory_version = memory->version;
  if (script.memory_result != 0) return script.memory_result;
  memory->total = script.total_bytes;
  memory->free = script.free_bytes;
  memory->used = script.total_bytes - script.free_bytes;
  return 0;
}
#endif

__attribute__((visibility("default"))) int nvmlDeviceGetName(void*, char* name, unsigned int length) {
  if (script.name_result != 0) return script.name_result;
  for (unsigned int i = 0; i < length && i < sizeof script.name; ++i) name[i] = script.name[i];
  return 0;
}

__attribute__((visibility("default"))) int nvmlSystemGetDriverVersion(char* version, unsigned int length) {
  if (script.driver_result != 0) return script.driver_result;
  for (unsigned int i = 0; i < length && i < sizeof script.driver; ++i) version[i] = script.driver[i];
  return 0;
}

__attribute__((visibility("default"))) int nvmlDeviceGetCudaComputeCapability(void*, int* major, int* minor) {
  if (script.compute_result != 0) return script.compute_result;
  *major = script.major;
  *minor = script.minor;
  return 0;
}
}
