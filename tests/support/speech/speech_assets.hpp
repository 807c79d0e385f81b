#pragma once
// The staged speech library and the generated models (scripts/setup.d/30-speech.sh).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "speech/backend_registry.hpp"
#include "support/build_paths.hpp"

namespace zarvo::testing {

inline std::filesystem::path assets_dir() {
  return std::filesystem::path(zarvo::testing::paths::source_dir) / ".deps/speech/models";
}

// The path of a generated model; fails the test with a clear message when the
// set-up has not made it.
inline std::filesystem::path asset(const std::string& name) {
  speech::register_backends(speech::ComputeBackend::cpu);
  auto path = assets_dir() / name;
  if (!std::filesystem::exists(path)) {
    ADD_FAILURE() << "speech test asset missing: " << path << " (run scripts/setup)";
  }
  return path;
}

inline std::filesystem::path minimal_whisper_model() { return asset("test-whisper-minimal.bin"); }
inline std::filesystem::path tiny_whisper_model() { return asset("test-whisper-tiny.bin"); }
inline std::filesystem::path silero_model() { return asset("ggml-silero-v6.2.0.bin"); }

// espeak-ng speech padded with silence, 16 kHz mono float.
inline std::vector<float> german_speech_sample() {
  const auto path = asset("speech-de.f32");
  std::ifstream in(path, std::ios::binary);
  std::vector<float> samples(std::filesystem::exists(path) ? std::filesystem::file_size(path) / sizeof(float) : 0);
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
  return samples;
}

inline constexpr const char* kKnownSentence = "Hallo Welt, das ist ein Test.";

// A tone loud enough for the quiet check.
inline std::vector<float> tone(std::size_t samples, float amplitude = 0.1F) {
  std::vector<float> out(samples);
  for (std::size_t i = 0; i < samples; ++i) out[i] = amplitude * std::sin(static_cast<float>(i) * 0.05F);
  return out;
}

}  // namespace zarvo::testing
