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
    int to_probe[2], from_probe[2];
    if (pipe(to_probe) != 0 || pipe(from_probe) != 0) zarvo::fuzz::finding("no pipes for the load probe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_probe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_probe[1], STDOUT_FILENO);
    for (int fd : {to_probe[0], to_probe[1], from_probe[0], from_probe[1]}) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::string probe = ZARVO_MODEL_LOAD_PROBE;
    std::string libraries = ZARVO_SPEECH_LIBRARY_DIR;
    char* argv[] = {probe.data(), libraries.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, probe.c_str(), &actions, nullptr, argv, environ) != 0) {
      zarvo::fuzz::finding("the load probe did not start");
    }
    posix_spawn_file_actions_destroy(&actions);
    close(to_probe[0]);
    close(from_probe[1]);
    requests_ = fdopen(to_probe[1], "w");
    answers_ = fdopen(from_probe[0], "r");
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
