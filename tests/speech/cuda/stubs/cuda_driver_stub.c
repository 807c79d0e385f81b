// An NVIDIA driver library without a card: every call answers
// CUDA_ERROR_NO_DEVICE.

enum { kNoDevice = 100 };

int cuGetErrorString(int error, const char** text) {
  (void)error;
  *text = "no CUDA-capable device is detected (stand-in driver)";
  return 0;
}

#define NO_DEVICE(name) \
  int name(void) { return kNoDevice; }
NO_DEVICE(cuDeviceGet)
NO_DEVICE(cuDeviceGetAttribute)
NO_DEVICE(cuMemAddressFree)
NO_DEVICE(cuMemAddressReserve)
NO_DEVICE(cuMemCreate)
NO_DEVICE(cuMemGetAllocationGranularity)
NO_DEVICE(cuMemMap)
NO_DEVICE(cuMemRelease)
NO_DEVICE(cuMemSetAccess)
NO_DEVICE(cuMemUnmap)
