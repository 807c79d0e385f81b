// The session's own work around one dictation: the stop's copy of the
// recording, the voice-activity trim, snippets, the transcript event, the
// last dictation and the statistics hand-off. Recognition and insertion are
// fakes that answer at once, so the figures are the pipeline's overhead.
#include <benchmark/benchmark.h>

#include "session/pipeline.hpp"
#include "support/session_fakes.hpp"

namespace {

using namespace zarvo;

void BM_PipelineOverhead(benchmark::State& state) {
  const auto seconds = static_cast<std::size_t>(state.range(0));
  const auto count = seconds * 16000;
  testing::session::SessionWorld world;
  auto settings = world.app_state->settings.copy();
  settings.integrations.enabled = {"snippets"};
  settings.integrations.snippets = {{"mfg", "Mit freundlichen Grüßen"}, {"lg", "Liebe Grüße"}};
  settings.privacy.count_word_frequency = true;
  world.app_state->settings.replace(std::move(settings));
  world.speech->vad = std::make_shared<testing::session::FakeVad>();
  // Half a second of silence at either end is cut away.
  world.speech->vad->range = speech::SpeechRange{8000, count - 8000};
  world.speech->recognizer->result = session::Transcription{"Das ist ein kurzer Satz, mfg und lg.", "de"};
  const std::vector<float> recording(count, 0.05f);
  const auto services = world.services();
  for (auto _ : state) {
    world.set_state(core::SessionState::processing);
    session::SessionTimings timings;
    timings.hotkey_at = world.clock->now();
    auto samples = std::make_shared<const std::vector<float>>(recording);
    auto vad = session::RecordingVad::start(services, services->settings());
    vad->finish(samples);
    session::PipelineJob job{
        services,      world.text_target->target, timings, std::move(samples), std::move(vad), CancelToken{},
        CancelToken{}, llm::Auftrag::Korrektur};
    asio::co_spawn(world.io, session::processing_pipeline(std::move(job)), asio::detached);
    world.run();
  }
  benchmark::DoNotOptimize(world.events->events().size());
  state.counters["audio_s"] = static_cast<double>(seconds);
}
BENCHMARK(BM_PipelineOverhead)->Arg(5)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
