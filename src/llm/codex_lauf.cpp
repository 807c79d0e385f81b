/*
 * Runs the Codex tool once for one text: starts it with pipes, writes the prompt, gathers the
 * event lines until the turn ends and hands them to `codex_antwort_lesen`. The prompt must be
 * written and the input closed before reading begins. Writing and reading each race against a
 * timer of `zeitlimit`, so a run may take up to about twice that time.
 */
#include "llm/codex_lauf.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include "base/child_process.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "base/text.hpp"
#include "llm/codex.hpp"
#include "llm/provider_error.hpp"
#include "llm/systemanweisung.hpp"
#include "llm/werkzeug.hpp"
#include "llm/werkzeugausgabe.hpp"

namespace zarvo::llm {
namespace {

using namespace asio::experimental::awaitable_operators;

// Every line up to the end of the turn, each with a line feed; the end of
// the output, a read failure or output past any answer's size ends the
// collection as well.
asio::awaitable<std::string> collect_turn(ChildLineReader& output) {
  std::string collected;
  // The size is checked before each read, so the last line may carry the text past the limit.
  while (collected.size() <= kLaengsteWerkzeugausgabe) {
    auto line = co_await werkzeugzeile(output);
    // The first test catches a read failure, the second the end of the output; the lines gathered
    // so far are still used.
    if (!line || !*line) co_return collected;
    collected += **line;
    collected += '\n';
    if (codex::ist_zugende(**line)) co_return collected;
  }
  co_return collected;
}

}  // namespace

std::vector<std::string> codex_argumente(const std::filesystem::path& arbeitsordner,
                                         const std::optional<std::string>& modell) {
  std::vector<std::string> arguments{"exec",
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
                                     arbeitsordner.string()};
  // A blank model counts as none, which leaves the choice to the tool.
  if (modell && !text::is_blank(*modell)) {
    arguments.emplace_back("-m");
    arguments.emplace_back(text::trim(*modell));
  }
  arguments.emplace_back("-");
  return arguments;
}

asio::awaitable<Result<std::string>> codex_anfragen(CodexLauf lauf) {
  const std::string eingabe =
      systemanweisung(lauf.auftrag, lauf.custom_prompt) + "\n\nZu überarbeitender Text:\n" + lauf.nutzertext + "\n";
  ChildOptions options{
      .program = lauf.werkzeug,
      .arguments = codex_argumente(codex_arbeitsordner(), lauf.modell),
      .input = ChildStream::pipe,
      .output = ChildStream::pipe,
  };
  auto child = ChildProcess::start(co_await asio::this_coro::executor, options);
  if (!child) co_return fail(provider_error("Codex liess sich nicht starten: " + child.error().detail()));
  if (auto input = child->take_input()) {
    // A tool that never reads would hold the write forever; the time limit
    // bounds it as it bounds the reading.
    const auto written = co_await (input->write(eingabe) || runtime::sleep_for(lauf.zeitlimit));
    // Index 1 means that the timer finished first.
    if (written.index() == 1) co_return fail(AppError(ErrorKind::gemini_unreachable));
    // Closing marks the end of the prompt for a tool that reads its input to the end.
    input->close();
  }
  auto output = child->take_output();
  if (!output) co_return fail(provider_error("Codex gibt nichts aus."));
  auto collected = co_await (collect_turn(*output) || runtime::sleep_for(lauf.zeitlimit));
  if (collected.index() == 1) co_return fail(AppError(ErrorKind::gemini_unreachable));
  // Nothing more is read, so the tool is ended without waiting for it to exit by itself.
  child->kill();
  co_return codex_antwort_lesen(std::get<0>(collected));
}

}  // namespace zarvo::llm
