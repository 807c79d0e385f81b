// The model-file check (and the reader of the Silero file), on the file as a disk
// would hand it over. Every file the check accepts then goes to the real
// library, loaded in a child process by the load probe
// (fuzz/model_load_probe.cpp): the check's promise is that such a file
// neither aborts whisper.cpp nor makes it allocate more than the file's size
// warrants.

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/unique_fd.hpp"
#include "fuzz_input.hpp"
#include "speech/models/model_file_check.hpp"
#include "speech/silero_file.hpp"

extern char** environ;

namespace {

// The probe stays running for the whole fuzzing process and answers one line
// per path.
class LoadProbe {
 public:
  LoadProbe() {
    auto to_probe = zarvo::open_pipe();
    auto from_probe = zarvo::open_pipe();
    if (!to_probe || !from_probe) zarvo::fuzz::finding("no pipes for the load probe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The probe keeps these copies; every end itself closes on exec.
    posix_spawn_file_actions_adddup2(&actions, to_probe->read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_probe->write.get(), STDOUT_FILENO);
    std::string probe = ZARVO_MODEL_LOAD_PROBE;
    std::string libraries = ZARVO_SPEECH_LIBRARY_DIR;
    char* argv[] = {probe.data(), libraries.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, probe.c_str(), &actions, nullptr, argv, environ) != 0) {
      zarvo::fuzz::finding("the load probe did not start");
    }
    posix_spawn_file_actions_destroy(&actions);
    requests_ = fdopen(to_probe->write.release(), "w");
    answers_ = fdopen(from_probe->read.release(), "r");
  }

  std::string load(const std::filesystem::path& path) {
    if (std::fprintf(requests_, "%s\n", path.c_str()) < 0 || std::fflush(requests_) != 0) return "ended";
    char line[64];
    if (std::fgets(line, sizeof line, answers_) == nullptr) return "ended";
    std::string answer = line;
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }

 private:
  std::FILE* requests_ = nullptr;
  std::FILE* answers_ = nullptr;
};

void load_in_child(const std::filesystem::path& path) {
  static LoadProbe probe;
  const std::string answer = probe.load(path);
  if (answer == "loaded" || answer == "refused" || answer == "known") return;
  std::fprintf(stderr, "load probe: %s\n", answer.c_str());
  if (answer == "ended") zarvo::fuzz::finding("the load probe ended");
  if (answer.starts_with("signal")) zarvo::fuzz::finding("an accepted model file killed whisper.cpp");
  zarvo::fuzz::finding("an accepted model file failed the load probe");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = zarvo::fuzz::write_input("model.bin", zarvo::fuzz::as_text(data, size));
  if (zarvo::speech::check_whisper_model_file(path)) load_in_child(path);
  (void)zarvo::speech::read_silero_file(path);
  return 0;
}
