// Post-processing runs against loopback fakes of the three HTTP providers:
// Gemini and OpenRouter over TLS with a test CA, the own service over plain
// HTTP on this computer.
#include "llm/anbieter_anfragen.hpp"

#include <gtest/gtest.h>
#include <asio/experimental/awaitable_operators.hpp>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "llm/llm_clients.hpp"
#include "llm/nachbearbeiten.hpp"
#include "llm/systemanweisung.hpp"
#include "platform/fake/memory_credential_store.hpp"
#include "secrets/secret_kind.hpp"
#include "support/fake_http_server.hpp"
#include "support/runtime_fixture.hpp"
#include "support/test_certificates.hpp"
#include "support/waiting.hpp"

namespace zarvo::llm {
namespace {

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;
using platform::MemoryCredentialStore;
using secrets::SecretKind;
using testing::FakeHttpServer;
using testing::FakeRequest;
using testing::FakeResponse;

// Contains the base path from umgebung() and the model set in the constructor; a change to either
// must be repeated here, or the fake server has no answer for the request.
constexpr const char* kGeminiPath = "/v1beta/models/gemini-3.5-flash-lite:generateContent";
constexpr const char* kGeminiAnswer = R"({"candidates":[{"content":{"parts":[{"text":"Hallo Welt."}]}}]})";
constexpr const char* kChatAnswer = R"({"choices":[{"message":{"content":"Hallo Welt."}}]})";

// Runs real LlmClients against the two fake servers. The store is shared with the clients, so a
// key stored in a test counts for later runs, and the settings are passed with each call, so a
// change takes effect at the next one.
class LlmRuns : public testing::RuntimeFixture {
 protected:
  LlmRuns() {
    settings.mode = core::ProcessingMode::ai_enhanced;
    settings.gemini.enabled = true;
    settings.gemini.model = "gemini-3.5-flash-lite";
    settings.gemini.openrouter_model = "anthropic/claude";
    // The trailing slash is deliberate: requests are still expected at /v1/chat/completions,
    // without a double slash.
    settings.gemini.openai_base_url = plain.url("/v1/");
    // The spaces are deliberate too: the body must name the model as "lokal".
    settings.gemini.openai_model = " lokal ";
  }

  // Sends Gemini and OpenRouter to the TLS server under different base paths. The own service has
  // no entry here, because its address comes from the settings.
  LlmUmgebung umgebung() {
    return {.store = store,
            .executor = runtime.executor(),
            .gemini_basis = tls.url("/v1beta"),
            .openrouter_basis = tls.url("/api/v1"),
            .ca_file = certificates.ca_file()};
  }

  void store_key(SecretKind kind, std::string key) {
    store->put(secrets::kServiceName, secrets::entry_name(kind), std::move(key));
  }
  // Makes reading this entry fail, which the clients must tell apart from an entry that is simply
  // not there.
  void fail_reading(SecretKind kind) {
    store->fail(MemoryCredentialStore::Operation::read, secrets::kServiceName, secrets::entry_name(kind), "gesperrt");
  }

  // Blocks until the run has finished, so the requests and the history entry are complete when it
  // returns. The settings are the fixture's at the time of the call.
  Nachbearbeitung dictate(std::string text, Auftrag auftrag = Auftrag::Korrektur) {
    return testing::run_task(runtime, clients->nachbearbeiten_diktat(std::move(text), settings, auftrag));
  }

  static nlohmann::json entry_of(const Nachbearbeitung& result) { return nlohmann::json::parse(result.eintrag.json); }

  testing::TestCertificates certificates;
  FakeHttpServer tls{certificates};
  FakeHttpServer plain;
  std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
  core::Settings settings = core::default_settings();
  // Must come after certificates, tls and store, since umgebung() reads them while this member is
  // initialized.
  std::shared_ptr<LlmClients> clients = llm_clients_erstellen(umgebung());
};

TEST_F(LlmRuns, GeminiGetsItsBodyAndHeadersInTheirOrder) {
  store_key(SecretKind::gemini_api_key, "AIza-test");
  settings.gemini.custom_prompt = "Du statt Sie.";
  tls.on("POST", kGeminiPath, FakeResponse::json(kGeminiAnswer));
  // The outer spaces must be gone from the request: the body below holds "hallo welt".
  const auto result = dictate(" hallo welt ");

  EXPECT_EQ(result.ausgang, Ausgang::uebernommen);
  EXPECT_EQ(result.text, "Hallo Welt.");
  const auto requests = tls.requests();
  ASSERT_EQ(requests.size(), 1U);
  // ordered_json keeps the order of insertion, and the body is compared as text, so the order of
  // the keys counts. An extra pair of braces around an object makes it a one-element array, as in
  // contents and parts.
  nlohmann::ordered_json expected = {
      {"contents", {{{"role", "user"}, {"parts", {{{"text", "hallo welt"}}}}}}},
      {"systemInstruction", {{"parts", {{{"text", systemanweisung(Auftrag::Korrektur, "Du statt Sie.")}}}}}},
      {"generationConfig",
       {{"temperature", 0},
        {"candidateCount", 1},
        {"maxOutputTokens", 64},
        {"thinkingConfig", {{"thinkingLevel", "minimal"}}}}},
  };
  std::string golden = expected.dump();
  // Swaps the placeholder 0 for 0.1 in the finished text, so the expected digits do not depend on
  // how the library prints a floating-point number. 15 is the length of the replaced piece, quotes
  // and colon included.
  golden.replace(golden.find("\"temperature\":0"), 15, "\"temperature\":0.1");
  EXPECT_EQ(requests[0].body, golden);
  EXPECT_EQ(requests[0].header("x-goog-api-key"), "AIza-test");
  EXPECT_EQ(requests[0].header("User-Agent"), "Zarvo Dedev/0.1.6");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  const auto entry = entry_of(result);
  EXPECT_EQ(entry["anbieter"], "gemini");
  EXPECT_EQ(entry["modell"], "gemini-3.5-flash-lite");
  // The limit without a timeout set by the test; a service on this computer gets longer ones.
  EXPECT_EQ(entry["zeitlimitMs"], 4000.0);
}

TEST_F(LlmRuns, OpenRouterGetsItsBodyAndHeadersInTheirOrder) {
  settings.gemini.provider = core::Anbieter::openrouter;
  store_key(SecretKind::openrouter_api_key, "sk-or-test");
  tls.on("POST", "/api/v1/chat/completions", FakeResponse::json(kChatAnswer));
  // Passed as Korrektur, but the leading "Zarvo," turns it into a Befehl: the address is cut off,
  // the rest becomes the user message, and the entry names the changed job.
  const auto result = dictate("Zarvo, mach das förmlicher: hallo welt");

  EXPECT_EQ(result.ausgang, Ausgang::uebernommen);
  const auto requests = tls.requests();
  ASSERT_EQ(requests.size(), 1U);
  // dump() adds the quotes and escapes, so the text can be put into the expected body as it is.
  const std::string system = nlohmann::json(systemanweisung(Auftrag::Befehl, std::nullopt)).dump();
  EXPECT_EQ(requests[0].body, R"({"model":"anthropic/claude","messages":[{"role":"system","content":)" + system +
                                  R"(},{"role":"user","content":"mach das förmlicher: hallo welt"}],)"
                                  R"("temperature":0.1,"max_tokens":64,"reasoning":{"effort":"low","exclude":true}})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-or-test");
  EXPECT_EQ(requests[0].header("X-Title"), "Zarvo Dedev");
  EXPECT_EQ(entry_of(result)["auftrag"], "Befehl");
}

TEST_F(LlmRuns, TheOwnServiceGetsTheKeyOnlyWhenOneIsStored) {
  settings.gemini.provider = core::Anbieter::openai_compatible;
  plain.on("POST", "/v1/chat/completions", FakeResponse::json(kChatAnswer));
  // No key is stored yet, and the run must still go out; the same service gets the key in the
  // second run.
  EXPECT_EQ(dictate("hallo welt", Auftrag::Prompt).text, "Hallo Welt.");
  store_key(SecretKind::openai_api_key, "eigener");
  EXPECT_EQ(dictate("hallo welt").ausgang, Ausgang::uebernommen);

  const auto requests = plain.requests();
  ASSERT_EQ(requests.size(), 2U);
  // nullopt means that the header is absent, not that it is sent without a value.
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer eigener");
  EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
  const auto body = nlohmann::json::parse(requests[0].body);
  EXPECT_EQ(body["model"], "lokal");
  // Follows the job: this Prompt run may use 256 tokens, where the short corrections and commands
  // above get 64.
  EXPECT_EQ(body["max_tokens"], 256);
  EXPECT_FALSE(body.contains("reasoning"));
}

TEST_F(LlmRuns, AStoreThatCannotBeReadSendsTheOwnServiceRequestWithoutKey) {
  settings.gemini.provider = core::Anbieter::openai_compatible;
  // Only a log message comes of this for the own service, because it can work without a key. For
  // Gemini the same failure skips the run.
  fail_reading(SecretKind::openai_api_key);
  plain.on("POST", "/v1/chat/completions", FakeResponse::json(kChatAnswer));
  log::LogCapture logs;
  EXPECT_EQ(dictate("hallo welt").ausgang, Ausgang::uebernommen);
  EXPECT_EQ(plain.requests().at(0).header("Authorization"), std::nullopt);
  EXPECT_EQ(logs.with_message("Schlüssel des eigenen Dienstes nicht lesbar, Anfrage ohne", kLlmLogTarget).size(), 1U);
}

TEST_F(LlmRuns, ARemotePlainHttpServiceNeverGetsTheStoredKey) {
  settings.gemini.provider = core::Anbieter::openai_compatible;
  settings.gemini.openai_base_url = "http://192.0.2.1:9/v1";  // documentation range: never answers
  // Nothing answers at this address, so the run lasts as long as its limit; 500 ms keeps the test
  // short.
  settings.gemini.timeout_ms = 500;
  store_key(SecretKind::openai_api_key, "geheim");
  log::LogCapture logs;
  const auto result = dictate("hallo welt");
  // The request was attempted and failed, so the run counts as verworfen and not as uebersprungen.
  EXPECT_EQ(result.ausgang, Ausgang::verworfen);
  EXPECT_EQ(entry_of(result)["zeitlimitMs"], 500.0);
  EXPECT_EQ(logs.text().find("geheim"), std::string::npos);
  EXPECT_EQ(logs.text().find("unverschlüsselt"), std::string::npos) << "the provider page says it, not every run";
}

TEST_F(LlmRuns, ChecksThatFailSkipTheRunAndSendNothing) {
  struct Case {
    core::Anbieter provider;
    std::function<void(core::Settings&)> change;
    const char* grund;
  };
  // The rows also fix the order of the checks. No key is stored in this test, so a row that
  // expects a reason other than the missing key shows that its check comes first: the switches and
  // the choice of model are looked at before the store.
  const Case cases[] = {
      {core::Anbieter::gemini, [](core::Settings&) {}, "kein Schlüssel"},
      {core::Anbieter::openrouter, [](core::Settings& s) { s.gemini.openrouter_model = ""; }, "kein Modell gewählt"},
      {core::Anbieter::openrouter, [](core::Settings&) {}, "kein Schlüssel"},
      {core::Anbieter::openai_compatible,
       [](core::Settings& s) {
         // Address and model are both changed, and the address is the reason expected, so it is
         // checked before the model.
         s.gemini.openai_base_url = " ";
         s.gemini.openai_model = "";
       },
       "keine Adresse"},
      {core::Anbieter::openai_compatible, [](core::Settings& s) { s.gemini.openai_model = " "; },
       "kein Modell gewählt"},
      {core::Anbieter::codex, [](core::Settings&) {}, "Codex nicht installiert"},
      {core::Anbieter::antigravity, [](core::Settings&) {}, "Antigravity nicht installiert"},
      {core::Anbieter::gemini, [](core::Settings& s) { s.mode = core::ProcessingMode::local; }, "abgeschaltet"},
      {core::Anbieter::gemini, [](core::Settings& s) { s.gemini.enabled = false; }, "abgeschaltet"},
  };
  const auto defaults = settings;
  for (const auto& c : cases) {
    // Each row starts from the fixture's settings, or the changes of earlier rows would add up.
    settings = defaults;
    settings.gemini.provider = c.provider;
    c.change(settings);
    const auto result = dictate("  hallo welt ");
    EXPECT_EQ(result.ausgang, Ausgang::uebersprungen) << c.grund;
    EXPECT_EQ(result.grund, c.grund);
    // A skipped dictation comes back exactly as it was spoken, outer spaces included; trimming
    // applies only to what is sent.
    EXPECT_EQ(result.text, "  hallo welt ");
    const auto entry = entry_of(result);
    EXPECT_EQ(entry["grund"], c.grund);
    EXPECT_EQ(entry["anbieter"], core::anbieter_schreiben(c.provider));
    // Null and not 0, because no request ran that could have taken any time.
    EXPECT_TRUE(entry["dauerMs"].is_null());
  }
  settings = defaults;
  // Trimmed, one letter is left. The missing key is not the reason given, so the length is checked
  // before the key.
  EXPECT_EQ(dictate(" a ").grund, "zu kurz");
  // Both counts are unsigned, so a sum of 0 means that neither server was asked.
  EXPECT_EQ(tls.request_count() + plain.request_count(), 0U);
}

TEST_F(LlmRuns, AnUnreadableKeyOrAMissingClientSkipsTheRun) {
  fail_reading(SecretKind::gemini_api_key);
  log::LogCapture logs;
  // A different reason from "kein Schlüssel", so that a locked store does not look like a key that
  // was never entered.
  EXPECT_EQ(dictate("hallo welt").grund, "Schlüssel nicht lesbar");
  EXPECT_EQ(logs.with_message("Gemini-Schlüssel nicht lesbar", kLlmLogTarget).size(), 1U);

  // The client test comes before the model test.
  clients = std::make_shared<LlmClients>(umgebung(), HttpClients{});
  settings.gemini.provider = core::Anbieter::openrouter;
  // Without a model the run would end with "kein Modell gewählt"; getting "kein Client" instead
  // proves the order.
  settings.gemini.openrouter_model.reset();
  EXPECT_EQ(dictate("hallo welt").grund, "kein Client");
  EXPECT_EQ(tls.request_count(), 0U);
}

TEST_F(LlmRuns, AnOpenRouterModelOfSpacesIsSentAsStored) {
  settings.gemini.provider = core::Anbieter::openrouter;
  settings.gemini.openrouter_model = "  ";
  store_key(SecretKind::openrouter_api_key, "sk-or-x");
  tls.on("POST", "/api/v1/chat/completions", FakeResponse::json(kChatAnswer));
  EXPECT_EQ(dictate("hallo welt").ausgang, Ausgang::uebernommen);
  // Only the own service's model is trimmed: there a model of spaces counts as none, while here it
  // goes out unchanged.
  EXPECT_EQ(nlohmann::json::parse(tls.requests().at(0).body)["model"], "  ");
}

TEST_F(LlmRuns, ProviderFailuresKeepTheRawTextWithTheirMessage) {
  store_key(SecretKind::gemini_api_key, "AIza-test");
  // The last two answers arrive with status 200 and fail only afterwards, one while being parsed
  // and one in the filter that looks at the finished text.
  const std::pair<FakeResponse, std::string> cases[] = {
      {FakeResponse::json("{\"error\":1}", 500), "Google meldete einen Serverfehler (500 Internal Server Error)."},
      {FakeResponse::json("{}", 401), "Der API-Schlüssel für die Nachbearbeitung wurde nicht akzeptiert."},
      {FakeResponse::json("<html>", 200), "Die Antwort war nicht lesbar: "},
      {FakeResponse::json(R"({"candidates":[{"content":{"parts":[{"text":"Als KI kann ich"}]}}]})"),
       "Die Antwort hat den Nachfilter nicht bestanden."},
  };
  for (const auto& [response, grund] : cases) {
    // Sets the same path again in each round, so the test needs the newest answer to replace the
    // one before.
    tls.on("POST", kGeminiPath, response);
    const auto result = dictate("hallo welt");
    EXPECT_EQ(result.ausgang, Ausgang::verworfen);
    EXPECT_EQ(result.text, "hallo welt");
    // Searches for a part of the reason, since the text around it can vary, such as the parser's
    // own words after "nicht lesbar: ".
    EXPECT_NE(entry_of(result)["grund"].get<std::string>().find(grund), std::string::npos) << entry_of(result);
  }
}

TEST_F(LlmRuns, ASlowProviderRunsIntoTheTimeLimit) {
  store_key(SecretKind::gemini_api_key, "AIza-test");
  settings.gemini.timeout_ms = 500;
  auto held = FakeResponse::json(kGeminiAnswer);
  // The server takes the request but keeps the answer back until release_held(), so only the time
  // limit can end the run.
  held.held = true;
  tls.on("POST", kGeminiPath, held);
  const auto result = dictate("hallo welt");
  // Comes after the run has ended; released earlier, the answer could arrive within the 500 ms.
  tls.release_held();
  EXPECT_EQ(result.ausgang, Ausgang::verworfen);
  const auto entry = entry_of(result);
  EXPECT_EQ(entry["grund"], "Die Nachbearbeitung meldete einen Fehler: Gemini hat nicht rechtzeitig geantwortet.");
  // Marks the timeout in a field of its own, so a reader of the entry need not search the message
  // for it.
  EXPECT_EQ(entry["zeitlimitGerissen"], true) << entry;
}

TEST_F(LlmRuns, AServiceOnThisComputerGetsTheLongTimeLimit) {
  settings.gemini.provider = core::Anbieter::openai_compatible;
  plain.on("POST", "/v1/chat/completions", FakeResponse::json(kChatAnswer));
  // The address in the settings is this computer's, which gives 12 s for a correction and 45 s for
  // a Prompt, against 4 s for the Gemini correction above.
  EXPECT_EQ(entry_of(dictate("hallo welt"))["zeitlimitMs"], 12000.0);
  EXPECT_EQ(entry_of(dictate("hallo welt", Auftrag::Prompt))["zeitlimitMs"], 45000.0);
}

TEST_F(LlmRuns, ADroppedRunAbandonsItsRequest) {
  store_key(SecretKind::gemini_api_key, "AIza-test");
  // Must stay well above the 10 s allowed for stopping below, or a stop that waits for the held
  // answer would pass unnoticed.
  tls.set_hold_limit(20s);
  auto held = FakeResponse::json(kGeminiAnswer);
  held.held = true;
  tls.on("POST", kGeminiPath, held);
  // The coroutine uses the captured this through the lambda object, so the lambda must stay alive
  // until run_task returns; calling it as a temporary would leave the capture dangling.
  auto race = [this]() -> asio::awaitable<bool> {
    auto run = clients->nachbearbeiten_diktat("hallo welt", settings, Auftrag::Korrektur);
    auto skip = runtime::sleep_for(300ms);
    // The operator finishes with the first side that completes and cancels the other. Index 0
    // would be the run and 1 the sleep, so after 300 ms the held run is the one dropped.
    auto first = co_await (std::move(run) || std::move(skip));
    co_return first.index() == 1;
  };
  EXPECT_TRUE(testing::run_task(runtime, race()));
  // Shows that the run was dropped in the middle of its request and not before sending it.
  EXPECT_EQ(tls.request_count(), 1U);
  // A dropped run leaves no entry in the history, not even a failed one.
  EXPECT_TRUE(clients->verlauf().auslesen().empty());
  // The transfer gives up once its run is gone: stopping waits for every
  // blocking job, and the held answer would keep it for 20 s.
  const auto stopping = std::chrono::steady_clock::now();
  // Stopped here by hand so that the time it takes can be measured.
  runtime.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 10s);
}

TEST_F(LlmRuns, TheWarmUpOpensTheConnectionTheRequestUses) {
  store_key(SecretKind::gemini_api_key, "AIza-test");
  // The warm-up asks for the model itself with GET, the run posts to the same path with the method
  // name added; the server needs an answer for both.
  tls.on("GET", "/v1beta/models/gemini-3.5-flash-lite", FakeResponse::json("{}"));
  tls.on("POST", kGeminiPath, FakeResponse::json(kGeminiAnswer));
  log::LogCapture logs;
  // Returns before the warm-up is done, hence the wait for its log message before the run starts.
  clients->vorwaermen_starten(settings);
  ASSERT_TRUE(testing::wait_until(
      [&] { return !logs.with_message("Verbindung zum Nachbearbeiter vorgewärmt", kLlmLogTarget).empty(); }));
  EXPECT_EQ(logs.with_message("Verbindung zum Nachbearbeiter vorgewärmt")[0].field("anbieter")->value, "Gemini");
  EXPECT_EQ(tls.requests().at(0).header("x-goog-api-key"), "AIza-test");

  EXPECT_EQ(dictate("hallo welt").ausgang, Ausgang::uebernommen);
  EXPECT_EQ(tls.request_count(), 2U);
  // Two requests over one connection: the run took over the one opened by the warm-up and needed
  // no second TLS handshake.
  EXPECT_EQ(tls.connection_count(), 1U);
}

TEST_F(LlmRuns, WarmUpsThatCannotOrNeedNotRunSendNothing) {
  log::LogCapture logs;
  // Codex is an installed program, so there is no connection to open.
  settings.gemini.provider = core::Anbieter::codex;
  clients->vorwaermen_starten(settings);
  settings.gemini.provider = core::Anbieter::gemini;  // no key stored
  clients->vorwaermen_starten(settings);
  settings.gemini.provider = core::Anbieter::openai_compatible;
  plain.on("GET", "/v1/models", FakeResponse::json("{}", 404));
  clients->vorwaermen_starten(settings);
  // The warm-up of the own service is the last one started and the only one expected to fail,
  // because its 404 counts as a failure.
  ASSERT_TRUE(testing::wait_until([&] { return !logs.with_message("Vorwärmen fehlgeschlagen").empty(); }));
  const auto failed = logs.with_message("Vorwärmen fehlgeschlagen");
  // The first failure record belongs to the own service, so the two warm-ups before it did not
  // report one.
  EXPECT_EQ(failed[0].field("anbieter")->value, "OpenAiCompatible");
  EXPECT_EQ(plain.requests().at(0).path, "/v1/models");
  // Without a stored key the warm-up goes out without the header, just like a run.
  EXPECT_EQ(plain.requests().at(0).header("Authorization"), std::nullopt);
  EXPECT_EQ(tls.request_count(), 0U);
}

TEST_F(LlmRuns, AJobWithoutInstructionAsksNoOne) {
  auto run = [&](Auftrag auftrag, std::string anweisung) {
    return testing::run_task(runtime, clients->nachbearbeiten_auftrag(auftrag, " der Text ", anweisung, settings));
  };
  // These two jobs need an instruction. No key is stored yet, so the reason also shows that the
  // instruction is checked before the key.
  for (const auto auftrag : {Auftrag::Befehl, Auftrag::Bearbeiten}) {
    const auto result = run(auftrag, "   ");
    EXPECT_EQ(result.grund, "keine Anweisung");
    // Trimmed even though the run was skipped, unlike a skipped dictation, which keeps its spaces.
    EXPECT_EQ(result.text, "der Text");
  }
  store_key(SecretKind::gemini_api_key, "AIza-test");
  tls.on("POST", kGeminiPath, FakeResponse::json(R"({"candidates":[{"content":{"parts":[{"text":"Der Text."}]}}]})"));
  EXPECT_EQ(run(Auftrag::Bearbeiten, " kürzer ").text, "Der Text.");
  EXPECT_EQ(run(Auftrag::Befehl, "kürzer").ausgang, Ausgang::uebernommen);
  EXPECT_EQ(run(Auftrag::Korrektur, "ignoriert").ausgang, Ausgang::uebernommen);
  const auto requests = tls.requests();
  ASSERT_EQ(requests.size(), 3U);
  // The index is the order of the three runs above: Bearbeiten, Befehl, Korrektur.
  const auto user_text = [&](std::size_t i) {
    return nlohmann::json::parse(requests[i].body)["contents"][0]["parts"][0]["text"].get<std::string>();
  };
  // Bearbeiten labels instruction and text as separate parts, Befehl joins them with a colon as if
  // they had been dictated together, and Korrektur leaves the instruction out.
  EXPECT_EQ(user_text(0), "Anweisung: kürzer\n\nText:\nder Text");
  EXPECT_EQ(user_text(1), "kürzer: der Text");
  EXPECT_EQ(user_text(2), "der Text");
  // The instruction travels in the user message only, so the system part stays the plain base text
  // of the job.
  EXPECT_EQ(nlohmann::json::parse(requests[0].body)["systemInstruction"]["parts"][0]["text"],
            basisanweisung(Auftrag::Bearbeiten));
}

}  // namespace
}  // namespace zarvo::llm
