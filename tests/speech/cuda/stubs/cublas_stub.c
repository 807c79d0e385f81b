// A cuBLAS that cannot start: every call answers CUBLAS_STATUS_NOT_INITIALIZED.

enum { kNotInitialized = 1 };

const char* cublasGetStatusString(int status) {
  (void)status;
  return "CUBLAS_STATUS_NOT_INITIALIZED (stand-in library)";
}

// Like the real one it needs libcublasLt.so.12, and it carries no search
// path of its own: the loader must find that library by its name.
int cublasLtCreate(void* handle);
int cublasCreate_v2(void* handle) { return cublasLtCreate(handle); }

#define NOT_INITIALIZED(name) \
  int name(void) { return kNotInitialized; }
NOT_INITIALIZED(cublasDestroy_v2)
NOT_INITIALIZED(cublasGemmBatchedEx)
NOT_INITIALIZED(cublasGemmEx)
NOT_INITIALIZED(cublasGemmStridedBatchedEx)
NOT_INITIALIZED(cublasSetMathMode)
NOT_INITIALIZED(cublasSetStream_v2)
NOT_INITIALIZED(cublasSgemm_v2)
NOT_INITIALIZED(cublasStrsmBatched)
