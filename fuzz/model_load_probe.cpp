// Loads model files into the real whisper.cpp library, the way the program
// does, each in a child of its own inside an address-space limit that a file
// of that size warrants. The model-file fuzz target hands it every file the
// check accepts: an abort, a crash or running out of the limit is a file the
// check should have refused. Built without sanitizers, so the limit measures
// the library alone.
//
// It serves one fuzzing process: model paths arrive one per line on standard
// input, and each gets one answer line: "loaded", "refused" (the library
// declined the file itself, no harm done), "known" (a file of the same
// structure was loaded before), "exit N" or "signal N". Loading the fourteen
// processor back ends takes longer than loading a small model, so it happens
// once here and every child inherits them.
//
// The loader copies tensor data and mel filter values into its buffers
// without looking at them; what it acts on is the rest of the file: the
// hyper-parameters, the vocabulary and the tensor headers. So a file whose
// structure was loaded once already is answered without loading it again,
// which is most of what a fuzzer's byte flips make.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "speech/whisper_api.hpp"

extern "C" {
std::size_t ggml_type_size(int type);
std::int64_t ggml_blck_size(int type);
}

namespace {

void quiet(ggml_log_level, const char*, void*) {}

// The weights are read into one buffer of about the file's size; the rest is
// the libraries, the vocabulary's maps and the state's small buffers.
constexpr std::uintmax_t kBaseAddressSpace = 1024ull << 20;
constexpr unsigned kLoadSeconds = 15;
// ggml's type table ends before this id (GGML_TYPE_COUNT); beyond it the
// size lookup reads outside the table.
constexpr std::int32_t kTypeCount = 40;

// The bytes of a model file that the loader acts on, with the tensor data and
// the mel filter values left out; nothing when the file does not parse as a
// Whisper file, which is then always loaded.
class Structure {
 public:
  explicit Structure(std::string_view file) : file_(file) {}

  std::optional<std::string> read() {
    constexpr std::size_t kHeader = 4 + 11 * 4;
    std::int32_t n_mel = 0, n_fft = 0, tokens = 0;
    if (!keep(kHeader) || !take(n_mel) || !take(n_fft) || n_mel < 0 || n_fft < 0 ||
        !skip(std::uint64_t(n_mel) * std::uint64_t(n_fft) * 4) || !take(tokens) || tokens < 0) {
      return std::nullopt;
    }
    for (std::int32_t i = 0; i < tokens; ++i) {
      std::uint32_t length = 0;
      if (!take(length) || !keep(length)) return std::nullopt;
    }
    while (at_ < file_.size()) {
      if (!tensor()) return std::nullopt;
    }
    return kept_;
  }

 private:
  bool tensor() {
    std::int32_t n_dims = 0, name_length = 0, type = 0;
    if (!take(n_dims) || !take(name_length) || !take(type) || n_dims < 1 || n_dims > 4 || name_length < 0 || type < 0 ||
        type >= kTypeCount) {
      return false;
    }
    std::uint64_t elements = 1;
    for (std::int32_t i = 0; i < n_dims; ++i) {
      std::int32_t extent = 0;
      if (!take(extent) || extent < 0) return false;
      elements *= std::uint64_t(extent);
      // Far more than any type packs into a byte: the count cannot overflow,
      // and such a tensor cannot fit the file anyway.
      if (elements > file_.size() * 64ull) return false;
    }
    const auto block = std::uint64_t(ggml_blck_size(type));
    if (block == 0 || elements % block != 0 || !keep(std::uint64_t(name_length))) return false;
    return skip(elements / block * ggml_type_size(type));
  }

  template <class T>
  bool take(T& value) {
    if (file_.size() - at_ < sizeof value) return false;
    std::memcpy(&value, file_.data() + at_, sizeof value);
    return keep(sizeof value);
  }

  bool keep(std::uint64_t count) {
    if (count > file_.size() - at_) return false;
    kept_.append(file_.substr(at_, count));
    at_ += count;
    return true;
  }

  bool skip(std::uint64_t count) {
    if (count > file_.size() - at_) return false;
    at_ += count;
    return true;
  }

  std::string_view file_;
  std::size_t at_ = 0;
  std::string kept_;
};

// The child's status: 0 loaded, 2 refused by the library, anything else a
// fault of the check's.
int load(const char* path, std::uintmax_t size) {
  // A loader that loops ends as "signal 14" before the fuzzer's own time-out
  // would leave this child running.
  alarm(kLoadSeconds);
  const rlimit limit{kBaseAddressSpace + 2 * size, kBaseAddressSpace + 2 * size};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 66;
  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = false;
  whisper_context* context = whisper_init_from_file_with_params_no_state(path, params);
  if (context == nullptr) return 2;
  whisper_state* state = whisper_init_state(context);
  if (state != nullptr) whisper_free_state(state);
  whisper_free(context);
  return 0;
}

std::string answer(const std::string& path, std::unordered_set<std::size_t>& loaded) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  std::string file(error ? 0 : size, '\0');
  std::ifstream in(path, std::ios::binary);
  if (error || !in.read(file.data(), std::streamsize(size))) return "exit 65";
  const auto key = Structure(file).read().transform(std::hash<std::string>{});
  if (key && loaded.contains(*key)) return "known";

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return "exit 71";
  if (child == 0) _exit(load(path.c_str(), file.size()));
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {}
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  const int code = WEXITSTATUS(status);
  if (code != 0 && code != 2) return "exit " + std::to_string(code);
  if (key) loaded.insert(*key);
  return code == 0 ? "loaded" : "refused";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY-DIR (model paths on standard input)\n", argv[0]);
    return 64;
  }
  // An abort should end the child at once, not attach a debugger for a trace.
  setenv("GGML_NO_BACKTRACE", "1", 1);
  whisper_log_set(quiet, nullptr);
  ggml_log_set(quiet, nullptr);
  ggml_backend_load_all_from_path(argv[1]);
  if (ggml_backend_dev_count() == 0) return 69;

  std::unordered_set<std::size_t> loaded;
  for (std::string path; std::getline(std::cin, path);) {
    std::cout << answer(path, loaded) << std::endl;
  }
  return 0;
}
