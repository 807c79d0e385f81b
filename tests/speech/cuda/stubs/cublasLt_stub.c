// cuBLAS's companion library, which the real cuBLAS needs: it cannot start
// either.

int cublasLtCreate(void* handle) {
  (void)handle;
  return 1;  // CUBLAS_STATUS_NOT_INITIALIZED
}
