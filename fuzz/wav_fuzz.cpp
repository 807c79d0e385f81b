// WAV decoding; every decoded sample must stay within -1..1.

#include "audio/wav.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto clip = zarvo::audio::decode_wav({data, size});
  if (!clip) return 0;
  for (const float sample : clip->samples) {
    if (!(sample >= -1.0F && sample <= 1.0F)) zarvo::fuzz::finding("a sample outside -1..1");
  }
  return 0;
}
