#pragma once
// Reads the Silero voice-activity model from whisper.cpp's model file (the
// legacy ggml layout) into single-precision weights.

#include <filesystem>
#include <optional>

#include "speech/silero_net.hpp"

namespace zarvo::speech {

// None when the file cannot be read or is not the 16 kHz Silero network with
// the expected layers and tensors.
std::optional<SileroWeights> read_silero_file(const std::filesystem::path& path);

}  // namespace zarvo::speech
