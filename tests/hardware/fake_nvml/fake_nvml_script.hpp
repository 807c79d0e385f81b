#pragma once
// How the fake NVML library answers, set by the test that holds it loaded.

extern "C" {

struct FakeNvmlScript {
  int init_result = 0;
  int handle_result = 0;
  int memory_result = 0;
  unsigned long long total_bytes = 0;
  unsigned long long free_bytes = 0;
  int name_result = 0;
  char name[96] = {};
  int driver_result = 0;
  char driver[80] = {};
  int compute_result = 0;
  int major = 0;
  int minor = 0;
};

struct FakeNvmlCalls {
  int inits = 0;
  int shutdowns = 0;
  unsigned int memory_version = 0;  // the version field of the last memory query
};

using FakeNvmlSetScript = void(const FakeNvmlScript*);
using FakeNvmlGetCalls = FakeNvmlCalls();
}
