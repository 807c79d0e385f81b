// A cuBLAS that cannot start: every call answers CUBLAS_STATUS_NOT_INITIALIZED.

enum { kNotInitialized = 1 };

const char* cublasGetStatusString(int status) {
  (void)status;
  return "CUBLAS_STATUS_NOT_INITIALIZED (stand-in library)";
}

#define NOT_INITIALIZED(name) \
  int name(void) { return kNotInitialized; }
NOT_INITIALIZED(cublasCreate_v2)
NOT_INITIALIZED(cublasDestroy_v2)
NOT_INITIALIZED(cublasGemmBatchedEx)
NOT_INITIALIZED(cublasGemmEx)
NOT_INITIALIZED(cublasGemmStridedBatchedEx)
NOT_INITIALIZED(cublasSetMathMode)
NOT_INITIALIZED(cublasSetStream_v2)
NOT_INITIALIZED(cublasSgemm_v2)
NOT_INITIALIZED(cublasStrsmBatched)
