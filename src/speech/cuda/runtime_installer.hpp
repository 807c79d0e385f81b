#pragma once
// Installing the cuBLAS runtime: take over an older copy, or download the
// release archive (resuming an unfinished one), check its digest and place
// the two libraries in the shared folder.

#include <asio.hpp>

#include "base/cancel_token.hpp"
#include "base/event_sink.hpp"
#include "base/result.hpp"
#include "speech/cuda/cuda_state.hpp"

namespace zarvo::speech::cuda {

inline constexpr std::string_view kCudaProgressId = "cuda-runtime";
inline constexpr std::string_view kCudaUserAgent = "ZarvoVoice/0.1.6";

// The installer itself; `cancel` is watched while the archive is received.
asio::awaitable<Result<void>> cuda_runtime_installer(const CudaConfig& config, const CancelToken& cancel,
                                                     EventSink& events);

}  // namespace zarvo::speech::cuda
