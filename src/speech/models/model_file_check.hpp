#pragma once
// Malformed model files can abort the whole process inside whisper.cpp or
// make it allocate gigabytes (an unknown weight type, a vocabulary without the
// blank token, a tensor header with an absurd name length; the Silero VAD
// file is one of them). A file that keeps its catalogue size is not hashed
// again, so everything the library trusts is checked here before a file
// reaches it.

#include <filesystem>

#include "base/result.hpp"

namespace zarvo::speech {

// `model_corrupt` unless the file is a Whisper model in the legacy ggml
// format: sane hyper-parameters that agree with each other, a known weight
// type, the mel filters and a vocabulary that holds the blank token, then
// exactly the tensors the library builds from those parameters, each with
// its type and shape and its data inside the file.
Result<void> check_whisper_model_file(const std::filesystem::path& path);

}  // namespace zarvo::speech
