// A CUDA runtime that loads but finds no device: every call the CUDA back
// end makes answers cudaErrorNoDevice, the error texts are readable, and the
// kernel registration that runs while the library loads does nothing.

enum { kNoDevice = 100 };

// Gives the registration calls a handle that is not null and stays valid for the whole process.
// Its content is not read here.
static void* registration[1];

// Code built by nvcc calls this from static constructors while its library loads and hands the
// result on to the other registration functions.
void** __cudaRegisterFatBinary(void* binary) {
  (void)binary;
  return registration;
}
void __cudaRegisterFatBinaryEnd(void** handle) { (void)handle; }
void __cudaUnregisterFatBinary(void** handle) { (void)handle; }
void __cudaRegisterFunction(void) {}
void __cudaRegisterVar(void) {}

// The code is ignored, so even 0 yields this text. It is a string literal that the caller must not
// free.
const char* cudaGetErrorString(int error) {
  (void)error;
  return "no CUDA-capable device is detected (stand-in runtime)";
}

// Writes the count before it fails, so a caller that ignores the return value still sees zero
// devices. The pointer must be valid.
int cudaGetDeviceCount(int* count) {
  *count = 0;
  return kNoDevice;
}

// These functions leave output arguments untouched, so callers must go by the returned 100. That
// includes cudaGetLastError, which reports an error even when no call came before it.
#define NO_DEVICE(name) \
  int name(void) { return kNoDevice; }
NO_DEVICE(__cudaPopCallConfiguration)
NO_DEVICE(__cudaPushCallConfiguration)
NO_DEVICE(cudaDeviceCanAccessPeer)
NO_DEVICE(cudaDeviceDisablePeerAccess)
NO_DEVICE(cudaDeviceEnablePeerAccess)
NO_DEVICE(cudaDeviceGetAttribute)
NO_DEVICE(cudaDeviceSynchronize)
NO_DEVICE(cudaEventCreateWithFlags)
NO_DEVICE(cudaEventDestroy)
NO_DEVICE(cudaEventRecord)
NO_DEVICE(cudaEventSynchronize)
NO_DEVICE(cudaFree)
NO_DEVICE(cudaFreeHost)
NO_DEVICE(cudaFuncGetAttributes)
NO_DEVICE(cudaFuncSetAttribute)
NO_DEVICE(cudaGetDevice)
NO_DEVICE(cudaGetDeviceProperties_v2)
NO_DEVICE(cudaGetLastError)
NO_DEVICE(cudaHostRegister)
NO_DEVICE(cudaHostUnregister)
NO_DEVICE(cudaLaunchCooperativeKernel)
NO_DEVICE(cudaLaunchKernel)
NO_DEVICE(cudaMalloc)
NO_DEVICE(cudaMallocHost)
NO_DEVICE(cudaMallocManaged)
NO_DEVICE(cudaMemGetInfo)
NO_DEVICE(cudaMemcpy2DAsync)
NO_DEVICE(cudaMemcpy3DPeerAsync)
NO_DEVICE(cudaMemcpyAsync)
NO_DEVICE(cudaMemcpyPeerAsync)
NO_DEVICE(cudaMemset)
NO_DEVICE(cudaMemsetAsync)
NO_DEVICE(cudaOccupancyMaxActiveBlocksPerMultiprocessorWithFlags)
NO_DEVICE(cudaPeekAtLastError)
NO_DEVICE(cudaSetDevice)
NO_DEVICE(cudaSetDeviceFlags)
NO_DEVICE(cudaStreamCreateWithFlags)
NO_DEVICE(cudaStreamDestroy)
NO_DEVICE(cudaStreamSynchronize)
NO_DEVICE(cudaStreamWaitEvent)
