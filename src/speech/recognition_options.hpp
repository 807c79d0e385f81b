#pragma once
// The options of one dictation's recognition, from the settings.

#include "core/config/settings.hpp"
#include "speech/recognizer.hpp"

namespace zarvo::speech {

inline constexpr const char* kBuiltInCommandWord = "Zarvo";
inline constexpr std::size_t kMaxPromptTerms = 48;

RecognitionOptions recognition_options(const core::Settings& settings);

}  // namespace zarvo::speech
