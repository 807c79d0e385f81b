/*
 * Runs dictations and the warm-up on the model's own thread without blocking the coroutine that
 * asks. Each call starts a blocking job, which hands the work to the handle's thread and brings
 * its result back. A job that breaks off becomes a transcription error, while the recognition's
 * own result or error is passed on.
 */
#include "speech/whisper_recognizer.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/runtime/blocking_job.hpp"
#include "base/sample_rate.hpp"
#include "speech/recognition.hpp"
#include "speech/stopwatch.hpp"

namespace zarvo::speech {
asio::awaitable<Result<Transcription>> WhisperRecognizer::transcribe(Samples samples, RecognitionOptions options,
                                                                     CancelToken cancel) {
  if (cancel.is_cancelled()) co_return fail(AppError::cancelled());
  // A recording of 3199 samples gives an empty transcription, not an error, and never reaches the
  // model.
  if (samples->size() < kMinimumSamples) {
    log::debug(kWhisperLogTarget, "Aufnahme zu kurz, keine Erkennung", {{"samples", samples->size()}});
    co_return Transcription{};
  }
  // The job captures the handle by value, so the model outlives the recogniser if that goes away
  // during a run.
  auto job = [handle = handle_, samples, options = std::move(options), cancel] {
    auto work = [&] { return recognize_blocking(*handle, *samples, options, cancel, true); };
    return handle->thread().run(work);
  };
  auto outcome = co_await runtime::run_blocking_job(std::move(job));
  if (!outcome)
    co_return fail(AppError(ErrorKind::transcription, "Der Erkennungs-Thread brach ab: " + outcome.error()));
  co_return std::move(*outcome);
}

asio::awaitable<Result<void>> WhisperRecognizer::warm_up() {
  const Stopwatch stopwatch;
  auto job = [handle = handle_, threads = descriptor_.threads] {
    // One second of zeros is enough to run the model once.
    const std::vector<float> silence(kSampleRate, 0.0F);
    const RecognitionOptions options{std::string("en"), std::nullopt, threads, false, false};
    auto work = [&] { return recognize_blocking(*handle, silence, options, CancelToken{}, false); };
    return handle->thread().run(work);
  };
  auto outcome = co_await runtime::run_blocking_job(std::move(job));
  if (!outcome) co_return fail(AppError(ErrorKind::transcription, "Das Aufwärmen brach ab: " + outcome.error()));
  CO_TRY(*outcome);
  log::info(kWhisperLogTarget, "Erkennung aufgewärmt", {{"ms", stopwatch.elapsed_ms()}});
  co_return Result<void>{};
}

}  // namespace zarvo::speech
