// The model-file check (and the look of a VAD file), on the file as a disk
// would hand it over. Every file the check accepts then goes to the real
// library in a child process (fuzz/model_load_probe.cpp): the check's promise
// is that such a file neither aborts whisper.cpp nor makes it allocate more
// than the file's size warrants.

#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "fuzz_input.hpp"
#include "speech/models/model_file_check.hpp"

extern char** environ;

namespace {

void load_in_child(const std::filesystem::path& path) {
  std::string probe = ZARVO_MODEL_LOAD_PROBE;
  std::string model = path.native();
  std::string libraries = ZARVO_SPEECH_LIBRARY_DIR;
  char* argv[] = {probe.data(), model.data(), libraries.data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, probe.c_str(), nullptr, nullptr, argv, environ) != 0) {
    zarvo::fuzz::finding("the load probe did not start");
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {}
  if (WIFSIGNALED(status)) zarvo::fuzz::finding("an accepted model file killed whisper.cpp");
  const int code = WEXITSTATUS(status);
  if (code != 0 && code != 2) zarvo::fuzz::finding("an accepted model file failed the load probe");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = zarvo::fuzz::write_input("model.bin", zarvo::fuzz::as_text(data, size));
  if (zarvo::speech::check_whisper_model_file(path)) load_in_child(path);
  (void)zarvo::speech::looks_like_vad_model_file(path);
  return 0;
}
