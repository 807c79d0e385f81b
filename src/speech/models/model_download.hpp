#pragma once
// Bringing one catalogue model into the models folder in a checked state:
// nothing when it is ready, the preinstalled copy when one of the right size
// lies there, else a resumable download from the model host.

#include <asio.hpp>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/cancel_token.hpp"
#include "base/clock.hpp"
#include "base/event_sink.hpp"
#include "base/result.hpp"
#include "speech/models/model_files.hpp"

namespace zarvo::speech::models {

inline constexpr std::string_view kModelHost = "https://huggingface.co";
inline constexpr std::string_view kModelUserAgent = "Zarvo Dedev/0.1.6";
// Hugging Face's own tools read their host from this variable; a mirror or a
// local server set there serves the models of this program as well.
inline constexpr const char* kModelHostVariable = "HF_ENDPOINT";

// The host from `kModelHostVariable` when it is set and not blank, without
// trailing slashes; otherwise `kModelHost`.
std::string model_host_from_environment();

// `model_host` + "/" + repo + "/resolve/" + revision + "/" + file name.
std::string model_download_url(std::string_view model_host, const ModelEntry& entry);

struct ModelDownloadContext {
  const ModelFolders& folders;
  // Scheme and host of the model host.
  std::string_view model_host;
  EventSink& events;
  const Clock& clock;
};

// The model file's path once it is there and checked. `cancel` is watched
// while the body is received.
asio::awaitable<Result<std::filesystem::path>> model_download(const ModelDownloadContext& context,
                                                              const ModelEntry& entry, const CancelToken& cancel);

}  // namespace zarvo::speech::models
