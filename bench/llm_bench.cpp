// Post-processing: one Gemini run against the loopback TLS fake, with the
// client's connection already negotiated (as after the warm-up at recording
// start) and with a fresh client that must connect first; and the answer
// filter over a 2 KB answer. Each prints its figure against its goal.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>

#include "llm/llm_clients.hpp"
#include "llm/nachbearbeiten.hpp"
#include "llm/nachfilter.hpp"
#include "platform/fake/memory_credential_store.hpp"
#include "secrets/secret_kind.hpp"
#include "support/fake_http_server.hpp"
#include "support/test_certificates.hpp"
#include "support/waiting.hpp"

namespace zarvo::llm {
namespace {

// What the run adds to the provider's own answer time on a warm connection.
constexpr double kGoalWarmRunMs = 15.0;
// Microseconds for one filter call, held against the mean over the loop. A missed goal only
// changes the printed word to "verfehlt"; it does not fail the benchmark.
constexpr double kGoalFilterUs = 500.0;

// Everything one run needs, built once per benchmark function. Member order matters: the server is
// constructed from the certificates, and the runtime comes last so that it is destroyed first,
// while the store and the server still exist.
struct GeminiFake {
  GeminiFake() {
    server.on("POST", "/v1beta/models/gemini-3.5-flash-lite:generateContent",
              testing::FakeResponse::json(R"({"candidates":[{"content":{"parts":[{"text":"Hallo Welt."}]}}]})"));
    store->put(secrets::kServiceName, secrets::entry_name(secrets::SecretKind::gemini_api_key), "AIza-bench");
    settings.mode = core::ProcessingMode::ai_enhanced;
    settings.gemini.enabled = true;
    settings.gemini.model = "gemini-3.5-flash-lite";
    runtime.start();
  }
  // Each call builds a separate set of clients on the same store, server and runtime. The warm
  // benchmark therefore calls it once and keeps the result, while the cold one calls it anew in
  // each round.
  std::shared_ptr<LlmClients> clients() {
    return llm_clients_erstellen({.store = store,
                                  .executor = runtime.executor(),
                                  .gemini_basis = server.url("/v1beta"),
                                  .ca_file = certificates.ca_file()});
  }
  // Blocks the calling thread until the coroutine has finished on the runtime, so the figure
  // includes handing the task over and waking up again, not just the HTTP exchange.
  double run_ms(const LlmClients& clients) {
    const auto start = std::chrono::steady_clock::now();
    const auto result =
        testing::run_task(runtime, nachbearbeiten_diktat(clients.zugang(), "hallo welt", settings, Auftrag::Korrektur));
    benchmark::DoNotOptimize(result.text);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  testing::TestCertificates certificates;
  testing::FakeHttpServer server{certificates};
  std::shared_ptr<platform::MemoryCredentialStore> store = std::make_shared<platform::MemoryCredentialStore>();
  core::Settings settings = core::default_settings();
  runtime::Runtime runtime{2, 2};
};

// Expects the mean per run in milliseconds. With a goal of 15, a mean of 12.3 prints "erreicht"
// and 15.2 prints "verfehlt"; without a goal the line carries no verdict.
void report(benchmark::State& state, const char* what, double ms, std::optional<double> goal) {
  state.counters["ms"] = ms;
  if (goal) {
    fmt::print("{}: {:.2f} ms (Ziel <= {:.0f} ms): {}\n", what, ms, *goal, ms <= *goal ? "erreicht" : "verfehlt");
  } else {
    fmt::print("{}: {:.2f} ms (zum Vergleich)\n", what, ms);
  }
}

void BM_PostProcessingWarmConnection(benchmark::State& state) {
  GeminiFake fake;
  const auto clients = fake.clients();
  fake.run_ms(*clients);  // negotiates the connection, as the warm-up does
  double total = 0;
  for (auto _ : state) {
    const double ms = fake.run_ms(*clients);
    // The library takes manual times in seconds, so 12 ms is passed as 0.012.
    state.SetIterationTime(ms / 1000.0);
    total += ms;
  }
  report(state, "Nachbearbeitung, warme Verbindung", total / static_cast<double>(state.iterations()), kGoalWarmRunMs);
}

void BM_PostProcessingColdConnection(benchmark::State& state) {
  GeminiFake fake;
  double total = 0;
  for (auto _ : state) {
    // Created before run_ms starts its clock, so building the clients stays out of the figure and
    // only connecting during the run counts.
    const auto clients = fake.clients();
    const double ms = fake.run_ms(*clients);
    state.SetIterationTime(ms / 1000.0);
    total += ms;
  }
  report(state, "Nachbearbeitung, kalte Verbindung", total / static_cast<double>(state.iterations()), std::nullopt);
}

void BM_FilterOfA2KbAnswer(benchmark::State& state) {
  // Grows by whole sentences of 49 UTF-8 bytes each, so it stops at 42 of them, 2058 bytes, the
  // first length not below 2048.
  std::string answer;
  while (answer.size() < 2048) answer += "Das ist ein Satz mit Umlauten wie ä, ö und ü. ";
  const std::string& input = answer;  // a correction as long as its dictation
  // A clock of its own, because the printed line needs the mean inside this function, before the
  // library has worked out its result.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(antwort_filtern(answer, Auftrag::Korrektur, input));
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(state.iterations());
  state.counters["us"] = us;
  fmt::print("Nachfilter, 2 KB: {:.1f} µs (Ziel <= {:.0f} µs): {}\n", us, kGoalFilterUs,
             us <= kGoalFilterUs ? "erreicht" : "verfehlt");
}

// With manual time, only the values given to SetIterationTime count. The fixed iteration counts
// also spare the trial calls the library otherwise makes to find a count, each of which would
// print its own line.
BENCHMARK(BM_PostProcessingWarmConnection)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostProcessingColdConnection)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterOfA2KbAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarvo::llm
