// The providers' pure rules: status texts, answer readers, model lists and
// the limits of a request.
#include <gtest/gtest.h>

#include "llm/anfrage_grenzen.hpp"
#include "llm/gemini.hpp"
#include "llm/openai.hpp"
#include "llm/openrouter.hpp"

namespace zarvo::llm {
namespace {

using namespace std::chrono_literals;

// The kind's code and, for `gemini`, its text; "ok:" and the text for an answer.
std::string outcome(const Result<std::string>& result) {
  // An empty answer still gives "ok:", so a test can tell it from an error.
  if (result) return "ok:" + *result;
  // The detail is added only for ErrorKind::gemini. A row such as "gemini_auth" therefore checks
  // the code alone, and its user text could change without failing here.
  return std::string(result.error().code()) +
         (result.error().kind() == ErrorKind::gemini ? ":" + result.error().detail() : "");
}
// The status and transport functions return a bare AppError. Wrapping it with fail() sends it
// through the overload above, so both forms are written alike.
std::string outcome(const AppError& error) { return outcome(Result<std::string>(fail(error))); }

// The same status can mean different things to the three providers, so each row holds one
// expectation per function. For example, 400 is a key problem for Gemini, a missing model for
// OpenRouter and a refused request for the own service.
TEST(AnbieterAntworten, StatusTables) {
  struct Row {
    int status;
    const char* gemini;
    const char* openrouter;
    const char* eigener_dienst;
  };
  // The rows 599 and 600 pin the upper end of the server error range: 599 is still reported as a
  // server error although it has no known name, while 600 falls through to the unexpected answer.
  // 418 shows the same fallback for a status that no provider treats specially.
  const Row rows[] = {
      {400, "gemini_auth", "gemini:Dieses Modell gibt es bei OpenRouter nicht (mehr).",
       "gemini:Die Anfrage wurde abgelehnt — möglicherweise kennt der Dienst dieses Modell nicht."},
      {401, "gemini_auth", "gemini_auth", "gemini_auth"},
      {403, "gemini_auth", "gemini_auth", "gemini_auth"},
      {402, "gemini:Unerwartete Antwort (402 Payment Required).",
       "gemini:Das Guthaben bei OpenRouter ist aufgebraucht.", "gemini:Unerwartete Antwort (402 Payment Required)."},
      {404, "gemini:Dieses Modell gibt es nicht (mehr).", "gemini:Dieses Modell gibt es bei OpenRouter nicht (mehr).",
       "gemini:Nicht gefunden — stimmt die Basisadresse, und gibt es dieses Modell dort?"},
      {418, "gemini:Unerwartete Antwort (418 I'm a teapot).", "gemini:Unerwartete Antwort (418 I'm a teapot).",
       "gemini:Unerwartete Antwort (418 I'm a teapot)."},
      {422, "gemini:Unerwartete Antwort (422 Unprocessable Entity).",
       "gemini:Unerwartete Antwort (422 Unprocessable Entity).",
       "gemini:Die Anfrage wurde abgelehnt — möglicherweise kennt der Dienst dieses Modell nicht."},
      {429, "gemini:Das Kontingent ist erschöpft.", "gemini:Zu viele Anfragen — OpenRouter bremst gerade.",
       "gemini:Zu viele Anfragen — der Dienst bremst gerade."},
      {503, "gemini:Google meldete einen Serverfehler (503 Service Unavailable).",
       "gemini:OpenRouter meldete einen Serverfehler (503 Service Unavailable).",
       "gemini:Der eigene Dienst meldete einen Serverfehler (503 Service Unavailable)."},
      {599, "gemini:Google meldete einen Serverfehler (599 <unknown status code>).",
       "gemini:OpenRouter meldete einen Serverfehler (599 <unknown status code>).",
       "gemini:Der eigene Dienst meldete einen Serverfehler (599 <unknown status code>)."},
      {600, "gemini:Unerwartete Antwort (600 <unknown status code>).",
       "gemini:Unerwartete Antwort (600 <unknown status code>).",
       "gemini:Unerwartete Antwort (600 <unknown status code>)."},
  };
  for (const auto& row : rows) {
    // Streaming the status names the failing row, since all rows share these three checks.
    EXPECT_EQ(outcome(gemini_statusfehler(row.status)), row.gemini) << row.status;
    EXPECT_EQ(outcome(openrouter_statusfehler(row.status)), row.openrouter) << row.status;
    EXPECT_EQ(outcome(eigener_dienst_statusfehler(row.status)), row.eigener_dienst) << row.status;
  }
}

// Runs both steps a real answer takes: reading the JSON, then choosing the text. A body that fails
// in the first step is written in the same form as one that fails in the second, so one table
// covers both.
std::string gemini_answer(std::string_view body) {
  auto parsed = generate_response_lesen(body);
  if (!parsed) return outcome(parsed.error());
  return outcome(gemini_antworttext(*parsed));
}

TEST(AnbieterAntworten, GeminiAnswerText) {
  // The order of the checks matters. A blockReason wins over a usable candidate, even when it is
  // an empty string, while promptFeedback without one blocks nothing. MAX_TOKENS, compared with
  // its exact case, wins over text that is present. Only the first candidate is read: a later "b"
  // does not rescue an empty first one. Parts are joined and null texts skipped, giving "Hallo
  // Welt". Blank text counts as empty, yet accepted text keeps its outer blanks, as in " a ".
  const std::pair<const char*, const char*> cases[] = {
      {R"({"promptFeedback":{"blockReason":"SAFETY"},"candidates":[{"content":{"parts":[{"text":"x"}]}}]})",
       "gemini:Die Anfrage wurde blockiert (SAFETY)."},
      {R"({"promptFeedback":{"blockReason":""}})", "gemini:Die Anfrage wurde blockiert ()."},
      {R"({"promptFeedback":{},"candidates":[{"content":{"parts":[{"text":"x"}]}}]})", "ok:x"},
      {R"({})", "gemini:Die Antwort enthielt kein Ergebnis."},
      {R"({"candidates":[{"finishReason":"MAX_TOKENS","content":{"parts":[{"text":"fertig"}]}}]})",
       "gemini:Die Antwort war zu lang."},
      {R"({"candidates":[{"finishReason":"max_tokens","content":{"parts":[{"text":"fertig"}]}}]})", "ok:fertig"},
      {R"({"candidates":[{"content":{"parts":[{}]},"finishReason":"STOP"},{"content":{"parts":[{"text":"b"}]}}]})",
       "gemini:Die Antwort war leer (STOP)."},
      {R"({"candidates":[{"content":{"parts":[{"text":"Hallo "},{"text":null},{"text":"Welt"}]}}]})", "ok:Hallo Welt"},
      {R"({"candidates":[{"content":{"parts":[{"text":"  "}]},"finishReason":"STOP"}]})",
       "gemini:Die Antwort war leer (STOP)."},
      {R"({"candidates":[{}]})", "gemini:Die Antwort war leer (ohne Angabe)."},
      {R"({"candidates":[{"content":{"parts":[{"text":" a "}]}}],"usage":{"x":1}})", "ok: a "},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(gemini_answer(body), expected) << body;
  // A repeated member, a wrong type, plain text and characters after the closing brace all make
  // the body unreadable, whereas an unknown member such as "usage" above is accepted. Only the
  // start of the message is compared, because the parser's own wording follows it.
  for (const char* unreadable :
       {R"({"candidates":[],"candidates":[]})", R"({"candidates":{}})", "kein json", R"({} x)"}) {
    EXPECT_TRUE(gemini_answer(unreadable).starts_with("gemini:Die Antwort war nicht lesbar: ")) << unreadable;
  }
}

// The flag chooses the permitted error form and the text function together. They have to match,
// since each service has its own error shape and its own name in the messages.
std::string chat_answer(std::string_view body, bool openrouter) {
  auto parsed = chat_response_lesen(body, openrouter ? FehlerForm::objekt : FehlerForm::objekt_oder_text);
  if (!parsed) return outcome(parsed.error());
  return outcome(openrouter ? openrouter_antworttext(*parsed) : eigener_dienst_antworttext(*parsed));
}

TEST(AnbieterAntworten, ChatAnswerText) {
  // A fragment with no outer braces, so that each case can put an error member in front of a
  // usable choice and show which of the two wins.
  const char* usable = R"("choices":[{"message":{"content":" Hallo "}}])";
  EXPECT_EQ(chat_answer(std::string(R"({"error":{"message":"kaputt"},)") + usable + "}", true),
            "gemini:OpenRouter meldete: kaputt");
  // An error object with an empty or missing message does not count as an error, and the choice
  // after it is used.
  EXPECT_EQ(chat_answer(std::string(R"({"error":{"message":""},)") + usable + "}", true), "ok: Hallo ");
  EXPECT_EQ(chat_answer(std::string(R"({"error":{"code":1},)") + usable + "}", true), "ok: Hallo ");
  EXPECT_EQ(chat_answer("{}", true), "gemini:Die Antwort enthielt keine Auswahl.");
  // As with Gemini, only the first choice counts. Its blank content is reported with its
  // finish_reason, and the "b" in the second choice is ignored.
  EXPECT_EQ(
      chat_answer(R"({"choices":[{"message":{"content":"  "},"finish_reason":"length"},{"message":{"content":"b"}}]})",
                  false),
      "gemini:Die Antwort war leer (length).");
  EXPECT_EQ(chat_answer(R"({"choices":[{}]})", true), "gemini:Die Antwort war leer (ohne Angabe).");
  // FehlerForm::objekt_oder_text also accepts a plain string as the error, and that string becomes
  // the message.
  EXPECT_EQ(chat_answer(std::string(R"({"error":"überlastet",)") + usable + "}", false),
            "gemini:Der eigene Dienst meldete: überlastet");
  EXPECT_EQ(chat_answer(std::string(R"({"error":{"message":""},)") + usable + "}", false), "ok: Hallo ");
  // The looser form has limits: a null message, a number or an array makes the whole body
  // unreadable instead of being passed over.
  for (const char* unreadable : {R"({"error":{"message":null}})", R"({"error":5})", R"({"error":[]})"}) {
    EXPECT_TRUE(chat_answer(unreadable, false).starts_with("gemini:Die Antwort war nicht lesbar: ")) << unreadable;
  }
  // OpenRouter's error is always an object.
  EXPECT_TRUE(chat_answer(R"({"error":"x"})", true).starts_with("gemini:Die Antwort war nicht lesbar: "));
}

// Joins each entry into "id|name|description", so a single comparison checks the fields, the order
// and the number of entries. A member absent from the JSON shows up as nothing between the bars.
std::vector<std::string> ids(const std::vector<ModellEintrag>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.id + "|" + entry.display_name + "|" + entry.description);
  return out;
}

TEST(AnbieterAntworten, GeminiModelList) {
  // The "models/" prefix is removed, and an id left empty by that is dropped, as is a model
  // without generateContent. Of two equal ids the first stays, hence "B" and not "B2". The order
  // is by bytes, so the capital in "Gemini-A" sorts before "eigener".
  const auto models = gemini_liste_lesen(R"({"models":[
      {"name":"models/gemini-b","displayName":"B","supportedGenerationMethods":["generateContent"]},
      {"name":"models/","supportedGenerationMethods":["generateContent"]},
      {"name":"eigener","description":"d","supportedGenerationMethods":["countTokens","generateContent"]},
      {"name":"models/embed","supportedGenerationMethods":["embedContent"]},
      {"name":"models/gemini-b","displayName":"B2","supportedGenerationMethods":["generateContent"]},
      {"name":"models/Gemini-A","supportedGenerationMethods":["generateContent"]}]})");
  // The check must abort the test, because the next line dereferences the result.
  ASSERT_TRUE(models.has_value()) << models.error().message();
  EXPECT_EQ(ids(gemini_modelle_filtern(*models)),
            (std::vector<std::string>{"Gemini-A||", "eigener||d", "gemini-b|B|"}));
  // A missing list is an empty list, not an error.
  EXPECT_TRUE(gemini_liste_lesen("{}").value().empty());
  // A missing displayName is fine, as "Gemini-A" shows, but an explicit null fails the whole list.
  const auto null_name = gemini_liste_lesen(R"({"models":[{"name":"models/x","displayName":null}]})");
  ASSERT_FALSE(null_name.has_value());
  EXPECT_TRUE(null_name.error().detail().starts_with("Die Modell-Liste war nicht lesbar: "));
}

TEST(AnbieterAntworten, OpenRouterModelListKeepsModelsThatAnswerWithText) {
  // output_modalities decides when present: "image-only" is dropped although its modality ends in
  // text. Otherwise the part after the arrow decides, or the whole modality when there is no
  // arrow. A missing or null architecture keeps the model. Empty ids go, and the first "plain"
  // wins over the named duplicate.
  const auto models = openrouter_liste_lesen(R"({"data":[
      {"id":"plain"},
      {"id":"null-arch","architecture":null,"name":"N"},
      {"id":"image-only","architecture":{"modality":"text->text","output_modalities":["image"]}},
      {"id":"both","architecture":{"output_modalities":["text","image"]}},
      {"id":"arrow-text","architecture":{"modality":"image->text"}},
      {"id":"arrow-image","architecture":{"modality":"text->image"}},
      {"id":"no-arrow","architecture":{"modality":"text"}},
      {"id":"","name":"leer"},
      {"id":"plain","name":"doppelt"}]})");
  ASSERT_TRUE(models.has_value()) << models.error().message();
  EXPECT_EQ(ids(openrouter_modelle_filtern(*models)),
            (std::vector<std::string>{"arrow-text||", "both||", "no-arrow||", "null-arch|N|", "plain||"}));
  EXPECT_TRUE(openrouter_liste_lesen("{}").value().empty());
  // The id is required, and one entry without it fails the whole list. A null description does the
  // same, although a null architecture is accepted.
  EXPECT_FALSE(openrouter_liste_lesen(R"({"data":[{"name":"ohne id"}]})").has_value());
  EXPECT_FALSE(openrouter_liste_lesen(R"({"data":[{"id":"x","description":null}]})").has_value());
}

TEST(AnbieterAntworten, OwnServiceModelList) {
  // This service gives no hint of what a model can do, so only blank ids and later duplicates are
  // removed before sorting.
  const auto models =
      eigener_dienst_liste_lesen(R"({"data":[{"id":"b"},{"id":" "},{"id":"a","name":"A"},{"id":"b","name":"B2"}]})");
  ASSERT_TRUE(models.has_value());
  EXPECT_EQ(ids(eigener_dienst_modelle_filtern(*models)), (std::vector<std::string>{"a|A|", "b||"}));
  EXPECT_TRUE(eigener_dienst_liste_lesen("{}").value().empty());
  EXPECT_FALSE(eigener_dienst_liste_lesen(R"({"data":[{"id":null}]})").has_value());
}

TEST(AnbieterAntworten, RequestLimits) {
  // The rows fit a third of the length, rounded up, times 3, or times 4 for Prompt, with a lower
  // bound of 64 for Korrektur and 256 for Prompt. For example, 200 gives 67 * 4 = 268 for Prompt,
  // while 100 gives 34 * 4 = 136, which is raised to 256.
  const std::tuple<Auftrag, std::size_t, std::uint32_t> caps[] = {
      {Auftrag::Korrektur, 0, 64},    {Auftrag::Prompt, 0, 256},   {Auftrag::Korrektur, 10, 64},
      {Auftrag::Korrektur, 100, 102}, {Auftrag::Prompt, 100, 256}, {Auftrag::Prompt, 200, 268},
      {Auftrag::Befehl, 300, 300},    {Auftrag::Prompt, 300, 400}, {Auftrag::Bearbeiten, 1000, 1002},
      {Auftrag::Prompt, 1000, 1336},
  };
  for (const auto& [auftrag, length, cap] : caps) {
    EXPECT_EQ(token_grenze(auftrag, std::string(length, 'x')), cap) << auftrag_name(auftrag) << " " << length;
  }
  EXPECT_EQ(token_grenze(Auftrag::Korrektur, std::string(100, 'x').replace(0, 2, "ää")), 102U);

  // Names are trimmed and compared without regard to case, but a "models/" prefix is not removed
  // and so matches nothing. std::monostate means no setting at all, which differs from
  // Denkbudget{0}, an explicit budget of zero. "gemini-2.5-flash-lite" must not be caught by the
  // rule for "gemini-2.5-flash", whose name it begins with.
  const std::pair<const char*, Denkvorgabe> thinking[] = {
      {" Gemini-2.5-Pro ", Denkbudget{128}},
      {"gemini-2.5-flash-lite", std::monostate{}},
      {"gemini-2.5-flash", Denkbudget{0}},
      {"gemini-3-flash-preview", Denkstufe{"minimal"}},
      {"gemini-3-pro-preview", Denkstufe{"low"}},
      {"gemini-3.5-flash-lite", Denkstufe{"minimal"}},
      {"gemini-2.0-flash", std::monostate{}},
      {"models/gemini-2.5-pro", std::monostate{}},
      {"", std::monostate{}},
  };
  for (const auto& [model, expected] : thinking) EXPECT_EQ(denkvorgabe(model), expected) << model;

  // The limit is twice the given timeout, but at least 12 s for Korrektur and Befehl and 45 s for
  // Prompt and Bearbeiten. 6000 ms lands exactly on the lower bound, and 6001 ms is the first
  // value above it, giving 12002 ms.
  const std::tuple<Auftrag, std::uint32_t, std::chrono::milliseconds> limits[] = {
      {Auftrag::Korrektur, 4000, 12s},  {Auftrag::Prompt, 4000, 45s},     {Auftrag::Befehl, 7000, 14s},
      {Auftrag::Bearbeiten, 7000, 45s}, {Auftrag::Prompt, 30000, 60s},    {Auftrag::Befehl, 6500, 13s},
      {Auftrag::Befehl, 6000, 12s},     {Auftrag::Befehl, 6001, 12002ms},
  };
  for (const auto& [auftrag, timeout, expected] : limits) {
    EXPECT_EQ(langes_zeitlimit(auftrag, timeout), expected) << auftrag_name(auftrag) << " " << timeout;
  }
}

TEST(AnbieterAntworten, OwnServiceAddresses) {
  // Outer blanks and all trailing slashes go before the path is added, so exactly one slash joins
  // the two.
  EXPECT_EQ(url_verbinden("  http://h:1/v1///  ", "/models"), "http://h:1/v1/models");
  // Login data, port, brackets, case and outer blanks must not hide the host, and the whole
  // 127.x.x.x range counts, not just 127.0.0.1.
  for (const char* local : {"http://user:pw@[::1]:8080/v1", "http://127.3.4.5/v1", " http://LOCALHOST:11434 "}) {
    EXPECT_TRUE(ist_lokale_adresse(local)) << local;
  }
  // The host has to match as a whole, so "localhostx" is remote. An address without a scheme and
  // one in a private network are not local either.
  for (const char* remote : {"http://localhostx/v1", "localhost:8080", "http://10.0.0.1", "https://example.com"}) {
    EXPECT_FALSE(ist_lokale_adresse(remote)) << remote;
  }
}

// A stored key travels in clear only to this computer.
TEST(AnbieterAntworten, AKeyGoesOverPlainHttpOnlyToThisComputer) {
  EXPECT_EQ(schluessel_fuer_adresse("https://example.com/v1", "k"), "k");
  // The scheme is compared without regard to case; otherwise this address would lose its key.
  EXPECT_EQ(schluessel_fuer_adresse("HTTPS://example.com/v1", "k"), "k");
  EXPECT_EQ(schluessel_fuer_adresse("http://127.0.0.1:9/v1", "k"), "k");
  EXPECT_EQ(schluessel_fuer_adresse("http://example.com/v1", "k"), std::nullopt);
  // Without a scheme nothing shows that the connection is encrypted, so the key is withheld.
  EXPECT_EQ(schluessel_fuer_adresse("example.com/v1", "k"), std::nullopt);
  EXPECT_EQ(schluessel_fuer_adresse("http://example.com/v1", std::nullopt), std::nullopt);
}

TEST(AnbieterAntworten, TransportFailuresOfTheOwnService) {
  EXPECT_EQ(outcome(eigener_dienst_sendefehler({http::ErrorClass::timeout, "t"})),
            "gemini:Der eigene Dienst hat nicht rechtzeitig geantwortet.");
  EXPECT_EQ(outcome(eigener_dienst_sendefehler({http::ErrorClass::no_connection, "c"})),
            "gemini:Keine Verbindung — läuft der Dienst unter dieser Adresse?");
  // Other failures share one general code. The "tls" detail is not part of the expectation,
  // because outcome adds details only for ErrorKind::gemini.
  EXPECT_EQ(outcome(eigener_dienst_sendefehler({http::ErrorClass::other, "tls"})), "gemini_unreachable");
}

}  // namespace
}  // namespace zarvo::llm
