// The model-file check (and the look of a VAD file), on the file as a disk
// would hand it over.

#include "fuzz_input.hpp"
#include "speech/models/model_file_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = zarvo::fuzz::write_input("model.bin", zarvo::fuzz::as_text(data, size));
  (void)zarvo::speech::check_whisper_model_file(path);
  (void)zarvo::speech::looks_like_vad_model_file(path);
  return 0;
}
