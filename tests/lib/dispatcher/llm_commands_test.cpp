// The post-processing commands as the pages call them, against loopback
// fakes of the providers.
#include "lib/dispatcher/llm_commands.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <future>
#include <mutex>

#include "core/app_state.hpp"
#include "llm/llm_clients.hpp"
#include "platform/fake/memory_credential_store.hpp"
#include "secrets/secret_kind.hpp"
#include "support/fake_http_server.hpp"
#include "support/test_certificates.hpp"

namespace zarvo::lib {
namespace {

using platform::MemoryCredentialStore;
using secrets::SecretKind;
using testing::FakeResponse;

// A keyring that waits to be unlocked, as a locked one does while its
// prompt is open; it gives up by itself after a while so that a caller it
// holds still comes back.
class LockedKeyring final : public platform::CredentialStore {
 public:
  // Each override waits first and then hands the same arguments to inner_, so a caller is held for
  // as long as the keyring is locked and afterwards gets the ordinary answer of the memory store.
  std::expected<platform::CredentialEntry, platform::StoreError> open(std::string_view service,
                                                                      std::string_view entry) override {
    wait();
    return inner_.open(service, entry);
  }
  platform::StoreResult<std::string> read(std::string_view service, std::string_view entry) override {
    wait();
    return inner_.read(service, entry);
  }
  std::optional<platform::StoreError> write(std::string_view service, std::string_view entry,
                                            std::string_view secret) override {
    wait();
    return inner_.write(service, entry, secret);
  }
  platform::StoreResult<std::monostate> remove(std::string_view service, std::string_view entry) override {
    wait();
    return inner_.remove(service, entry);
  }
  // Sets the flag under mutex_ before notifying. An unlock that comes before anybody waits is not
  // lost, because wait() tests the flag before it sleeps.
  void unlock() {
    std::lock_guard lock(mutex_);
    unlocked_ = true;
    changed_.notify_all();
  }
  // Turns true once a store call has got past wait(), either through unlock() or because the ten
  // seconds ran out.
  bool answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
  }

 private:
  void wait() {
    std::unique_lock lock(mutex_);
    // The lock is given up while waiting, so unlock() and answered() can take mutex_ meanwhile.
    // The result is ignored on purpose of the time limit: after ten seconds the store call goes
    // ahead even if unlocked_ is still false.
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return unlocked_; });
    answered_ = true;
  }
  MemoryCredentialStore inner_;
  // Mutable because answered() is const and still has to lock.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool unlocked_ = false;
  bool answered_ = false;
};

// The pages' thread must not wait for the keyring: it draws every window.
TEST(KeyCommands, ALockedKeyringHoldsNoCallerOfTheKeyCommands) {
  runtime::Runtime runtime{2, 2};
  runtime.start();
  ManagedStates states;
  Dispatcher dispatcher{runtime, states};
  // One command that reads the keyring and one that writes to it; both get the same arguments.
  for (const char* command : {"has_gemini_key", "set_openai_key"}) {
    SCOPED_TRACE(command);
    // A fresh keyring for each pass, so that unlocked_ and answered_ start as false again.
    auto keyring = std::make_shared<LockedKeyring>();
    // The second pass registers the commands again on the same dispatcher, now with the new
    // keyring, and this has to succeed too.
    ASSERT_TRUE(register_llm_commands(dispatcher, keyring));
    std::promise<bool> answer;
    // The callback refers to the local promise, so the pass has to wait for the answer before the
    // promise goes out of scope.
    ASSERT_TRUE(dispatcher.invoke({command, R"({"key":"sk-1"})", [&](bool ok, std::string) { answer.set_value(ok); }}));
    // This check has to stand before unlock(). Had invoke() waited for the keyring itself, it
    // would have returned only after the ten-second limit, and answered() would be true here.
    EXPECT_FALSE(keyring->answered()) << "the call came back only once the keyring had answered";
    keyring->unlock();
    // Twenty seconds is longer than the ten the keyring holds a call, so a slow keyring alone does
    // not fail this line.
    EXPECT_EQ(answer.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  }
}

// Runs the commands against a memory store, an HTTPS fake for Gemini and OpenRouter and a plain
// HTTP fake for the user's own service. The tests keep shared pointers to the store, the app state
// and the clients, so they can prepare or inspect what the commands work on without going through
// a command.
class LlmCommandsTest : public ::testing::Test {
 protected:
  LlmCommandsTest() {
    runtime_.start();
    // The commands and the tests share these objects: a setting changed through state_ between two
    // calls is seen by the next command.
    states_.manage("state", state_);
    states_.manage("llm", llm_);
    // An EXPECT, since the fatal ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(register_llm_commands(dispatcher_, store_));
  }

  // The answer of a synchronous or asynchronous command.
  std::pair<bool, std::string> call(std::string command, std::string args = "{}") {
    // The callback shares ownership of the promise, so it stays valid for a callback that runs on
    // another thread.
    auto answer = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    auto future = answer->get_future();
    EXPECT_TRUE(dispatcher_.invoke({std::move(command), std::move(args), [answer](bool ok, std::string json) {
                                      answer->set_value({ok, std::move(json)});
                                    }}));
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return future.get();
  }
  // Parses the answer of a command that has to succeed. An unexpected error is printed with its
  // JSON text, and text that is no JSON fails the test through the exception of parse().
  nlohmann::json ok_json(std::string command, std::string args = "{}") {
    const auto [ok, json] = call(std::move(command), std::move(args));
    EXPECT_TRUE(ok) << json;
    return nlohmann::json::parse(json);
  }
  nlohmann::json error_json(std::string command, std::string args = "{}") {
    const auto [ok, json] = call(std::move(command), std::move(args));
    EXPECT_FALSE(ok) << json;
    return nlohmann::json::parse(json);
  }

  // Looks into the store directly, so a test sees what a command really wrote; nullopt means there
  // is no entry.
  std::optional<std::string> stored(SecretKind kind) const {
    return store_->secret(secrets::kServiceName, secrets::entry_name(kind));
  }
  // Puts the key in place without the trimming and the format checks of the set commands.
  void store_key(SecretKind kind, std::string key) {
    store_->put(secrets::kServiceName, secrets::entry_name(kind), std::move(key));
  }
  // Leaves the provider as the defaults have it. A test that wants its text sent to plain_ also
  // has to set the provider to openai_compatible.
  void switch_on() {
    state_->settings.write([&](core::Settings& s) {
      s.mode = core::ProcessingMode::ai_enhanced;
      s.gemini.enabled = true;
      s.gemini.openai_base_url = plain_.url("/v1");
      s.gemini.openai_model = "lokal";
    });
  }
  void remember_dictation(std::string text, std::string target) {
    state_->letztes_diktat.replace(core::LetztesDiktat{std::move(text), std::move(target)});
  }

  // The order of the members matters, because later initialisers use earlier ones: dispatcher_
  // needs runtime_ and states_, tls_ needs certificates_, and llm_ needs runtime_, certificates_,
  // tls_ and store_.
  runtime::Runtime runtime_{2, 2};
  ManagedStates states_;
  Dispatcher dispatcher_{runtime_, states_};
  testing::TestCertificates certificates_;
  testing::FakeHttpServer tls_{certificates_};
  testing::FakeHttpServer plain_;
  std::shared_ptr<MemoryCredentialStore> store_ = std::make_shared<MemoryCredentialStore>();
  std::shared_ptr<core::AppState> state_ = std::make_shared<core::AppState>(core::default_settings());
  // The clients get the same store as the key commands, and both HTTPS providers point to tls_,
  // told apart by their path prefix. The CA file comes from the certificates that tls_ was built
  // with.
  std::shared_ptr<llm::LlmClients> llm_ = llm::llm_clients_erstellen({.store = store_,
                                                                      .executor = runtime_.executor(),
                                                                      .gemini_basis = tls_.url("/v1beta"),
                                                                      .openrouter_basis = tls_.url("/api/v1"),
                                                                      .ca_file = certificates_.ca_file()});
};

TEST_F(LlmCommandsTest, KeyCommands) {
  // The \n is a JSON escape, so the key arrives with a line break at its end, as a copied one may;
  // it is stored without it.
  EXPECT_EQ(call("set_gemini_key", R"({"key":"AIzaSy-1\n"})"), std::make_pair(true, std::string("null")));
  EXPECT_EQ(stored(SecretKind::gemini_api_key), "AIzaSy-1");
  EXPECT_EQ(call("has_gemini_key").second, "true");
  // A key of nothing but spaces is no error: it removes the stored entry.
  EXPECT_EQ(call("set_gemini_key", R"({"key":"  "})").second, "null");
  EXPECT_EQ(stored(SecretKind::gemini_api_key), std::nullopt);
  EXPECT_EQ(call("has_gemini_key").second, "false");

  // The first key has the right prefix and is still refused for its space. "sk-or" lacks the final
  // dash of the prefix "sk-or-". The key for the own service has no prefix to match, so only the
  // space inside it counts.
  const std::tuple<const char*, const char*, const char*> refused[] = {
      {"set_gemini_key", "AIza 1", "Der Schlüssel enthält Leerzeichen. Vermutlich wurde zu viel mitkopiert."},
      {"set_gemini_key", "sk-1", "Das sieht nicht nach einem Google-API-Schlüssel aus — er beginnt mit „AIza“."},
      {"set_openrouter_key", "sk-or", "Das sieht nicht nach einem OpenRouter-Schlüssel aus — er beginnt mit „sk-or-“."},
      {"set_openai_key", "a b", "Der Schlüssel enthält Leerzeichen. Vermutlich wurde zu viel mitkopiert."},
  };
  for (const auto& [command, key, message] : refused) {
    const auto error = error_json(command, nlohmann::json({{"key", key}}).dump());
    EXPECT_EQ(error["kind"], "config_invalid");
    EXPECT_EQ(error["message"], std::string("Die Einstellungen sind ungültig: ") + message);
  }
  // Spaces around a key are cut off before the check, so they are accepted where a space inside is
  // not.
  EXPECT_EQ(call("set_openai_key", R"({"key":" irgendwas "})").second, "null");
  EXPECT_EQ(stored(SecretKind::openai_api_key), "irgendwas");
  EXPECT_EQ(call("has_openai_key").second, "true");
  // The key is still stored, but reading it now fails. The page gets a plain false and no error.
  store_->fail(MemoryCredentialStore::Operation::read, secrets::kServiceName,
               secrets::entry_name(SecretKind::openai_api_key), "gesperrt");
  EXPECT_EQ(call("has_openai_key").second, "false");
  EXPECT_EQ(call("has_openrouter_key").second, "false");
}

TEST_F(LlmCommandsTest, TestRunWithPostProcessingOff) {
  // With the default settings the sample comes back untouched, including the spaces around it.
  EXPECT_EQ(ok_json("test_gemini", R"({"sample":" Hallo "})"),
            nlohmann::json(
                {{"text", " Hallo "}, {"outcome", "übersprungen"}, {"reason", "abgeschaltet"}, {"improved", false}}));
  // A test run leaves no entry in the history, whether it was skipped as here or went through a
  // provider as in the next test.
  EXPECT_EQ(ok_json("get_nachbearbeitung_verlauf"), nlohmann::json::array());
}

TEST_F(LlmCommandsTest, TestRunThroughTheProvider) {
  switch_on();
  state_->settings.write([](core::Settings& s) { s.gemini.provider = core::Anbieter::openai_compatible; });
  plain_.on("POST", "/v1/chat/completions",
            FakeResponse::json(R"({"choices":[{"message":{"content":"Hallo Welt."}}]})"));
  // "improved" is true and "reason" is null only when the provider's text was taken over; the
  // skipped run above has it the other way round.
  EXPECT_EQ(
      ok_json("test_gemini", R"({"sample":"hallo welt"})"),
      nlohmann::json({{"text", "Hallo Welt."}, {"outcome", "übernommen"}, {"reason", nullptr}, {"improved", true}}));
  EXPECT_EQ(ok_json("get_nachbearbeitung_verlauf"), nlohmann::json::array());
}

TEST_F(LlmCommandsTest, Nachbessern) {
  // The order is a known one, so the failure comes from the missing dictation.
  EXPECT_EQ(error_json("nachbessern", R"({"auftrag":"Korrektur"})")["kind"], "internal");
  remember_dictation(" der Text ", "kate");
  // Names of orders are case-sensitive: "korrektur" is refused although "Korrektur" exists.
  const auto unknown = error_json("nachbessern", R"({"auftrag":"korrektur"})");
  EXPECT_EQ(unknown["kind"], "config_invalid");
  EXPECT_EQ(unknown["message"], "Die Einstellungen sind ungültig: Unbekannter Auftrag „korrektur“.");
  EXPECT_EQ(error_json("nachbessern", R"({"auftrag":"Bearbeiten","anweisung":"x"})")["kind"], "config_invalid");

  switch_on();
  // "Befehl" needs an instruction. Without one the run is skipped and not refused, and the text
  // comes back trimmed, together with the target remembered with the dictation.
  EXPECT_EQ(ok_json("nachbessern", R"({"auftrag":"Befehl"})"),
            nlohmann::json(
                {{"text", "der Text"}, {"ergebnis", "übersprungen"}, {"grund", "keine Anweisung"}, {"ziel", "kate"}}));
  state_->settings.write([](core::Settings& s) { s.gemini.provider = core::Anbieter::openai_compatible; });
  plain_.on("POST", "/v1/chat/completions",
            FakeResponse::json(R"({"choices":[{"message":{"content":"Der Text, kürzer."}}]})"));
  EXPECT_EQ(ok_json("nachbessern", R"({"auftrag":"Befehl","anweisung":"kürzer"})"),
            nlohmann::json(
                {{"text", "Der Text, kürzer."}, {"ergebnis", "übernommen"}, {"grund", nullptr}, {"ziel", "kate"}}));
  // The second message joins instruction and trimmed dictation: "kürzer" and " der Text " become
  // "kürzer: der Text".
  EXPECT_EQ(nlohmann::json::parse(plain_.requests().at(0).body)["messages"][1]["content"], "kürzer: der Text");
  // The raw text stays for another try.
  EXPECT_EQ(state_->letztes_diktat.copy()->rohtext, " der Text ");
  // Two entries for five calls: the skipped run and the successful one. The three refused calls
  // left none.
  EXPECT_EQ(ok_json("get_nachbearbeitung_verlauf").size(), 2U);

  EXPECT_EQ(call("letztes_diktat_vergessen").second, "null");
  EXPECT_FALSE(state_->letztes_diktat.copy().has_value());
}

TEST_F(LlmCommandsTest, TheHistoryKeepsTheLast30Entries) {
  // Entries 0 to 30 are 31, one more than the history holds, so "grund 0" drops out and "grund 1"
  // becomes the first. The order is oldest first.
  for (int i = 0; i < 31; ++i) {
    llm_->verlauf_anhaengen(
        llm_->eintrag_uebersprungen(core::default_settings(), llm::Auftrag::Korrektur, "grund " + std::to_string(i)));
  }
  const auto history = ok_json("get_nachbearbeitung_verlauf");
  ASSERT_EQ(history.size(), 30U);
  EXPECT_EQ(history[0]["grund"], "grund 1");
  EXPECT_EQ(history[29]["grund"], "grund 30");
  EXPECT_EQ(history[0]["ergebnis"], "übersprungen");
  // The history is const, so operator[] adds nothing and the keys have to exist: values that are
  // not known are written as null, not left out.
  for (const char* absent : {"weg", "angenommenNachMs", "dauerMs", "zeitlimitMs"})
    EXPECT_TRUE(history[0][absent].is_null());
}

TEST_F(LlmCommandsTest, GeminiModelList) {
  // Without a key the command fails before it sends anything, hence the request count of zero.
  const auto no_key = error_json("list_gemini_models");
  EXPECT_EQ(no_key["kind"], "gemini_auth");
  EXPECT_EQ(tls_.request_count(), 0U);
  store_key(SecretKind::gemini_api_key, "AIza-k");
  tls_.on("GET", "/v1beta/models",
          FakeResponse::json(R"({"models":[{"name":"models/b","supportedGenerationMethods":["generateContent"]},
                                           {"name":"models/a","displayName":"A","supportedGenerationMethods":["generateContent"]}]})"));
  // The reply names b before a, the answer has a first. The "models/" prefix is gone, and fields
  // the provider left out are empty strings. Comparing the text also fixes the order of the
  // fields.
  EXPECT_EQ(call("list_gemini_models").second,
            R"([{"id":"a","displayName":"A","description":""},{"id":"b","displayName":"","description":""}])");
  EXPECT_EQ(tls_.requests().at(0).header("x-goog-api-key"), "AIza-k");
  // A null name makes the whole list unreadable. Only the start of the message is compared, as the
  // detail after it varies.
  tls_.on("GET", "/v1beta/models", FakeResponse::json(R"({"models":[{"name":null}]})"));
  EXPECT_TRUE(error_json("list_gemini_models")["message"].get<std::string>().starts_with(
      "Die Nachbearbeitung meldete einen Fehler: Die Modell-Liste war nicht lesbar: "));
}

TEST_F(LlmCommandsTest, OpenRouterModelListWorksWithoutKey) {
  tls_.on("GET", "/api/v1/models", FakeResponse::json(R"({"data":[{"id":"x/y","name":"Y"}]})"));
  EXPECT_EQ(call("list_openrouter_models").second, R"([{"id":"x/y","displayName":"Y","description":""}])");
  EXPECT_EQ(tls_.requests().at(0).header("Authorization"), std::nullopt);
  // The key is stored between two calls and the second request already carries it, so no new
  // client is needed after a key is set.
  store_key(SecretKind::openrouter_api_key, "sk-or-k");
  EXPECT_TRUE(call("list_openrouter_models").first);
  EXPECT_EQ(tls_.requests().at(1).header("Authorization"), "Bearer sk-or-k");
}

TEST_F(LlmCommandsTest, OwnServiceModelList) {
  // The default settings have no address for the own service, which is reported before any key
  // matters.
  EXPECT_EQ(error_json("list_openai_models")["message"],
            "Die Nachbearbeitung meldete einen Fehler: Es ist noch keine Adresse eingetragen.");
  switch_on();
  // Spaces around the address and a slash at its end must not reach the request: it still has to
  // arrive at "/v1/models".
  state_->settings.write([&](core::Settings& s) { s.gemini.openai_base_url = " " + plain_.url("/v1/") + " "; });
  plain_.on("GET", "/v1/models", FakeResponse::json(R"({"data":[{"id":"lokal"}]})"));
  EXPECT_EQ(call("list_openai_models").second, R"([{"id":"lokal","displayName":"","description":""}])");
  // A key that cannot be read does not stop the request; it goes out without an Authorization
  // header. The 401 of the service is then what the page sees, as "gemini_auth".
  store_->fail(MemoryCredentialStore::Operation::read, secrets::kServiceName,
               secrets::entry_name(SecretKind::openai_api_key), "gesperrt");
  plain_.on("GET", "/v1/models", FakeResponse::json("{}", 401));
  EXPECT_EQ(error_json("list_openai_models")["kind"], "gemini_auth");
  EXPECT_EQ(plain_.requests().at(1).header("Authorization"), std::nullopt);
}

}  // namespace
}  // namespace zarvo::lib
