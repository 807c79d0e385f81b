// The command-line tools' pure rules: Codex's answer from its events, the
// Antigravity request line and model listing, the Codex quota reading.
#include <gtest/gtest.h>

#include "base/identifying.hpp"
#include "llm/antigravity.hpp"
#include "llm/antigravity_modelle.hpp"
#include "llm/codex.hpp"
#include "llm/codex_lauf.hpp"
#include "llm/codex_limits.hpp"

namespace zarvo::llm {
namespace {

// The detail passes through without_identifying_marks first, so the rows expect the text as that
// function leaves it.
std::string outcome(const Result<std::string>& result) {
  if (result) return "ok:" + *result;
  return std::string(result.error().code()) +
         (result.error().kind() == ErrorKind::gemini ? ":" + without_identifying_marks(result.error().detail()) : "");
}

// Expected whenever the output holds neither an answer nor a usable error message.
constexpr const char* kKeineAntwort = "gemini:Codex hat keine Antwort gemeldet. Ist die Anmeldung noch gültig?";

TEST(CodexAntwort, EventTable) {
  struct Row {
    const char* name;
    std::string output;
    std::string expected;
  };
  const std::string agent = R"({"type":"item.completed","item":{"type":"agent_message","text":"Hallo Welt"}})";
  // Each line is read as an event of its own, and a line that is not a well-formed event is passed
  // over without failing the rest. The last agent message wins, and any answer outranks an error,
  // even one that comes later. Without an answer the last error that is not blank supplies the
  // text. If that message is itself JSON with a string "detail", only the detail is shown; with a
  // number there, the whole message stays.
  const Row rows[] = {
      {"one answer", agent + "\n", "ok:Hallo Welt"},
      {"no text member is the empty answer", R"({"type":"item.completed","item":{"type":"agent_message"}})", "ok:"},
      {"the later answer wins, an error after it changes nothing",
       agent + "\n" + R"({"type":"item.completed","item":{"type":"agent_message","text":" zwei "}})" + "\n" +
           R"({"type":"error","message":"kaputt"})" + "\n",
       "ok: zwei "},
      {"null item and other item types are no answer",
       R"({"type":"item.completed","item":null})"
       "\n"
       R"({"type":"item.completed","item":{"type":"reasoning","text":"x"}})",
       kKeineAntwort},
      {"blank error message is passed over", R"({"type":"error","message":"  "})", kKeineAntwort},
      {"error detail inside JSON", R"({"type":"error","message":" {\"detail\":\"Limit erreicht\"} "})",
       "gemini:Codex: Limit erreicht"},
      {"a number detail keeps the whole message", R"({"type":"error","message":"{\"detail\":5}"})",
       "gemini:Codex: {\"detail\":5}"},
      {"the later of turn.failed and error supplies the text",
       R"({"type":"turn.failed","error":{"message":"erst"}})"
       "\n"
       R"({"type":"error","message":"dann"})",
       "gemini:Codex: dann"},
      {"turn.failed alone", R"({"type":"turn.failed","error":{"message":" weg "}})", "gemini:Codex: weg"},
      {"trailing characters make no event", agent + " x\n", kKeineAntwort},
      {"leading blanks and CRLF are fine", "  " + agent + "\r\n", "ok:Hallo Welt"},
      {"a member given twice makes no event",
       R"({"type":"item.completed","type":"item.completed","item":{"type":"agent_message","text":"x"}})",
       kKeineAntwort},
      {"a member of the wrong kind makes no event", R"({"type":"error","message":5})", kKeineAntwort},
      {"an array is no event", R"(["item.completed"])", kKeineAntwort},
      {"empty output", "", kKeineAntwort},
      {"only text lines", "hallo\nwelt\n", kKeineAntwort},
  };
  for (const auto& row : rows) EXPECT_EQ(outcome(codex_antwort_lesen(row.output)), row.expected) << row.name;
}

TEST(CodexLauf, ArgumentsCarryTheTrimmedModelOnlyWhenOneIsSet) {
  // The fixed part of the call. The working directory is its last value, so the model option and
  // the closing "-" can simply be appended.
  const std::vector<std::string> base{"exec",
                                      "--json",
                                      "--color",
                                      "never",
                                      "--sandbox",
                                      "read-only",
                                      "--skip-git-repo-check",
                                      "--ephemeral",
                                      "-c",
                                      "model_reasoning_effort=\"low\"",
                                      "-C",
                                      "/data/codex"};
  // An unset, an empty and a blank model must all leave out "-m", since the option would otherwise
  // be passed with no usable value.
  for (const auto& none :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \t")}) {
    auto expected = base;
    expected.push_back("-");
    EXPECT_EQ(codex_argumente("/data/codex", none), expected);
  }
  auto expected = base;
  // The inner blank stays and the name remains a single argument; only the outer blanks are
  // removed. "-" still comes last.
  expected.insert(expected.end(), {"-m", "gpt-5 mini", "-"});
  EXPECT_EQ(codex_argumente("/data/codex", std::string("  gpt-5 mini ")), expected);
}

TEST(Antigravity, RequestLineIsOneCompactJsonLine) {
  // The instruction and the text hold quotes, a backslash and a line break, the characters that
  // JSON has to escape.
  const auto line = antigravity_anfragezeile("Sei \"knapp\"\\", "Zeile 1\nZeile 2 ä");
  EXPECT_EQ(
      line,
      R"({"event":"user","message":{"content":"Sei \"knapp\"\\\n\nZu überarbeitender Text:\nZeile 1\nZeile 2 ä","role":"user"}})");
  // A raw line break would split the request in two for a reader that takes one JSON object per
  // line.
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(Antigravity, ArgumentsUseTheTrimmedModelOrLowEffort) {
  const std::vector<std::string> base{"-p=",         "--input-format", "stream-json", "--output-format",
                                      "stream-json", "--sandbox"};
  auto low = base;
  // The effort is given only when no model is named; with a model, "--model" takes its place and
  // "--effort" is absent.
  low.insert(low.end(), {"--effort", "low"});
  EXPECT_EQ(antigravity_argumente(std::nullopt), low);
  EXPECT_EQ(antigravity_argumente(std::string("   ")), low);
  auto model = base;
  model.insert(model.end(), {"--model", "gemini-3"});
  EXPECT_EQ(antigravity_argumente(std::string(" gemini-3 ")), model);
}

TEST(Antigravity, EventLines) {
  EXPECT_FALSE(antigravity::ereignis_lesen("kein json"));
  // Valid JSON is not enough: an event needs its "event" name, and a result needs its "status".
  EXPECT_FALSE(antigravity::ereignis_lesen(R"({"result":null})"));
  EXPECT_FALSE(antigravity::ereignis_lesen(R"({"event":"result","result":{"response":"x"}})")) << "status missing";
  // Unknown members such as "x" are ignored, and a missing response becomes the empty text instead
  // of an error.
  const auto event = antigravity::ereignis_lesen(R"({"event":"result","result":{"status":"SUCCESS"},"x":1})");
  ASSERT_TRUE(event && event->result);
  EXPECT_EQ(event->result->response, "");
}

TEST(Antigravity, ModelListingTable) {
  // Each line is split at its first tab and both halves are trimmed, which also removes the
  // carriage return. A second tab therefore stays in the label, as in "Flash\tschnell". Lines
  // without a tab, an id or a label are dropped, and the last line needs no line break.
  const auto models = antigravity_modelle_lesen(
      " gemini-3 \t Gemini 3 \r\nkein tab\n\tnur label\nnur id\t\nflash\tFlash\tschnell\nletzte\tZeile");
  const std::vector<WerkzeugModell> expected{
      {"gemini-3", "Gemini 3"}, {"flash", "Flash\tschnell"}, {"letzte", "Zeile"}};
  EXPECT_EQ(models, expected);
  EXPECT_TRUE(antigravity_modelle_lesen("").empty());
}

TEST(CodexLimits, RequestLinesHaveTheirFixedLengths) {
  // The request lines are constants, so their sizes catch an accidental change to the text, though
  // not a swap of equal length.
  EXPECT_EQ(kInitialisierung.size(), 133u);
  EXPECT_EQ(kInitialisiert.size(), 40u);
  EXPECT_EQ(kLimitsAnfrage.size(), 59u);
}

TEST(CodexLimits, AnswerTable) {
  struct Row {
    const char* name;
    const char* answer;
    std::string expected;
  };
  // An "error" member is looked at before the result and counts even when it is null or stands
  // beside valid limits. An empty message is kept as an empty detail; only a missing one brings
  // the general text. Absent values are written as null, and an integer percentage comes out as
  // 12.0.
  const Row rows[] = {
      {"empty limits", R"({"id":2,"result":{"rateLimits":{}}})",
       R"(ok:{"primary":null,"secondary":null,"planType":null})"},
      {"integer percentage", R"({"id":2,"result":{"rateLimits":{"primary":{"usedPercent":12},"planType":"plus"}}})",
       R"(ok:{"primary":{"usedPercent":12.0,"windowDurationMins":null,"resetsAt":null},"secondary":null,"planType":"plus"})"},
      {"full window",
       R"({"id":2,"result":{"rateLimits":{"secondary":{"usedPercent":3.5,"windowDurationMins":300,"resetsAt":-7}}}})",
       R"(ok:{"primary":null,"secondary":{"usedPercent":3.5,"windowDurationMins":300,"resetsAt":-7},"planType":null})"},
      {"error with message", R"({"id":2,"error":{"message":""},"result":{"rateLimits":{}}})", "gemini:"},
      {"null error", R"({"id":2,"error":null})", "gemini:Codex hat die Auskunft verweigert."},
      {"no result", R"({"id":2})", "gemini:Codex meldet kein Kontingent."},
      {"no rateLimits", R"({"id":2,"result":{}})", "gemini:Codex meldet kein Kontingent."},
  };
  for (const auto& row : rows) {
    auto limits = codex_limits_lesen(nlohmann::json::parse(row.answer));
    // Turns the limits into their JSON text or carries the error over, so that outcome can write
    // both in one form.
    const Result<std::string> written =
        limits ? Result<std::string>(codex_limits_json(*limits)) : Result<std::string>(fail(limits.error()));
    EXPECT_EQ(outcome(written), row.expected) << row.name;
  }
  // A null "rateLimits" is unreadable, whereas a missing one above means no quota. A window needs
  // a numeric usedPercent, and windowDurationMins must be a whole number that is not negative,
  // although resetsAt may be, as the -7 above shows.
  for (const char* faulty : {R"({"result":{"rateLimits":null}})", R"({"result":{"rateLimits":{"primary":{}}}})",
                             R"({"result":{"rateLimits":{"primary":{"usedPercent":1,"windowDurationMins":-5}}}})",
                             R"({"result":{"rateLimits":{"primary":{"usedPercent":1,"windowDurationMins":1.5}}}})",
                             R"({"result":{"rateLimits":{"primary":{"usedPercent":"1"}}}})"}) {
    const auto limits = codex_limits_lesen(nlohmann::json::parse(faulty));
    // Aborts here because the next line reads the error, which exists only on failure.
    ASSERT_FALSE(limits) << faulty;
    EXPECT_TRUE(limits.error().detail().starts_with("Kontingent nicht lesbar: ")) << limits.error().detail();
  }
}

}  // namespace
}  // namespace zarvo::llm
