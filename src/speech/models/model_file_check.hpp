#pragma once
// Some malformed model files abort the whole process inside whisper.cpp (an
// unknown weight type, a vocabulary without the blank token; the Silero VAD
// file is one of them). The header and the vocabulary are checked here before
// a file reaches the library.

#include <filesystem>

#include "base/result.hpp"

namespace zarvo::speech {

// `model_corrupt` unless the file starts like a Whisper model in the legacy
// ggml format with sane hyper-parameters, a known weight type and a
// vocabulary that holds the blank token.
Result<void> check_whisper_model_file(const std::filesystem::path& path);

// True when the file starts like whisper.cpp's Silero VAD file: a short model
// label and sane layer sizes (a Whisper model handed to the VAD loader would
// abort the process).
bool looks_like_vad_model_file(const std::filesystem::path& path);

}  // namespace zarvo::speech
