/*
 * Turns a load request into a whisper context with its decoding state, wrapped in a shared handle.
 * The file must exist, its path must be fit for the library, and the file and backend checks must
 * pass before the context is created. The first failure ends the load and is returned as an error.
 * The handle then owns the state and a share of the context.
 */
#include "speech/whisper_model.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/text.hpp"

#include <string_view>

#include "base/log.hpp"
#include "speech/backend_registry.hpp"
#include "speech/library_log.hpp"
#include "speech/models/model_file_check.hpp"
#include "speech/stopwatch.hpp"
#include "speech/whisper_api.hpp"

namespace zarvo::speech {
namespace {

constexpr std::size_t kDtwMemory = 128U * 1024U * 1024U;

// The error_code overload keeps file system errors from throwing, so a path that cannot be
// examined counts as missing too.
Result<void> require_model_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return fail(AppError(ErrorKind::model_missing));
  return {};
}

// The library receives the path as a C string, which ends at the first null byte; a longer path
// would silently be cut there. For a null byte after two characters the index reported is 2.
Result<void> require_library_text(const std::string& path) {
  if (!zarvo::text::is_valid_utf8(path)) {
    return fail(AppError(ErrorKind::transcription, "Invalid UTF-8 detected in a string from Whisper. Index: 0."));
  }
  if (const auto nul = path.find('\0'); nul != std::string::npos) {
    return fail(AppError(ErrorKind::transcription,
                         "A null byte was detected in a user-provided string. Index: " + std::to_string(nul)));
  }
  return {};
}

}  // namespace

WhisperHandle::WhisperHandle(std::shared_ptr<whisper_context> context, whisper_state* state, bool gpu)
    : context_(std::move(context)), state_(state), gpu_(gpu) {}

// Copying is deleted, so the raw state has one owner and is freed once.
WhisperHandle::~WhisperHandle() {
  // The state goes first; the context follows with the last reference to it.
  whisper_free_state(state_);
}

Result<LoadedWhisper> load_whisper_blocking(const WhisperLoadRequest& request) {
  TRY(require_model_file(request.path));
  route_library_log();
  // Flash attention is used only together with the GPU; on the CPU the request's wish is dropped,
  // and the log shows the value in effect.
  const bool flash_attn = request.use_gpu && request.flash_attn;
  const Stopwatch stopwatch;
  TRY(require_library_text(request.path.native()));
  TRY(check_whisper_model_file(request.path));
  TRY(require_backend());

  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = request.use_gpu;
  params.flash_attn = flash_attn;
  params.gpu_device = 0;
  // With these timestamps off, the dtw fields below have no effect on the run.
  params.dtw_token_timestamps = false;
  params.dtw_aheads_preset = 0;
  params.dtw_n_top = -1;
  params.dtw_aheads = {0, nullptr};
  params.dtw_mem_size = kDtwMemory;
  whisper_context* raw = whisper_init_from_file_with_params_no_state(request.path.c_str(), params);
  if (raw == nullptr) return fail(AppError(ErrorKind::model_corrupt));
  // Owned from here on, so the early return for a missing state also frees the context.
  std::shared_ptr<whisper_context> context(raw, whisper_free);

  whisper_state* state = whisper_init_state(raw);
  if (state == nullptr) return fail(AppError(ErrorKind::model_corrupt));
  const bool multilingual = whisper_is_multilingual(raw) != 0;
  const std::string_view backend = backend_word(request.use_gpu ? ComputeBackend::cuda : ComputeBackend::cpu);

  log::info(kWhisperLogTarget, "Modell geladen",
            {{"model", request.model_id},
             {"backend", backend},
             {"flash_attn", flash_attn},
             {"multilingual", multilingual},
             {"whisper_cpp", kWhisperCppRelease},
             {"ms", stopwatch.elapsed_ms()}});
  log::info(kWhisperLogTarget, "ggml-Befehlssätze", {{"info", whisper_print_system_info()}});

  EngineDescriptor descriptor{request.use_gpu ? ComputeBackend::cuda : ComputeBackend::cpu, request.model_id,
                              multilingual, std::string(kWhisperCppRelease), request.threads};
  return LoadedWhisper{std::move(descriptor),
                       std::make_shared<WhisperHandle>(std::move(context), state, request.use_gpu)};
}

}  // namespace zarvo::speech
