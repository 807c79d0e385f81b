/*
 * Asks the tool for its models by running it once and turning its tab-separated output into a
 * list. The query finds the tool, starts it with only its output piped, and waits under a single
 * deadline for both the end of the output and the end of the process. The text then goes to the
 * parser, which can also be used alone because it starts nothing.
 */
#include "llm/antigravity_modelle.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include <chrono>

#include "base/child_process.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "base/text.hpp"
#include "llm/ereigniszeile.hpp"
#include "llm/provider_error.hpp"
#include "llm/werkzeug.hpp"

namespace zarvo::llm {
namespace {

using namespace asio::experimental::awaitable_operators;
using namespace std::chrono_literals;

constexpr auto kDeadline = 30s;
constexpr auto kExitPoll = 10ms;

// The whole output, once the tool has also ended.
asio::awaitable<Result<std::string>> output_and_exit(ChildProcess& child, ChildLineReader& output) {
  // Reading comes before waiting for the exit, because a tool blocked on a full pipe would never
  // end.
  auto read = co_await output.read_to_end();
  CO_TRY(read);
  while (true) {
    auto ended = child.has_ended();
    CO_TRY(ended);
    if (*ended) co_return read;
    // The end of the output does not prove that the process has ended, so its state is polled. The
    // loop has no limit of its own and relies on the caller's deadline.
    co_await runtime::sleep_for(kExitPoll);
  }
}

}  // namespace

std::vector<WerkzeugModell> antigravity_modelle_lesen(std::string_view ausgabe) {
  const std::string lesbar = text::valid_utf8(ausgabe);
  std::vector<WerkzeugModell> models;
  for (const auto line : zeilen(lesbar)) {
    // Splits at the first tab, so further tabs stay in the label. Lines without a tab, or with a
    // blank id or label, are skipped rather than failing the whole list.
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const auto id = text::trim(line.substr(0, tab));
    const auto label = text::trim(line.substr(tab + 1));
    if (id.empty() || label.empty()) continue;
    models.push_back({std::string(id), std::string(label)});
  }
  return models;
}

asio::awaitable<Result<std::vector<WerkzeugModell>>> antigravity_modelle_abfragen() {
  const auto pfad = antigravity_finden();
  if (!pfad) co_return fail(provider_error("Die Antigravity-CLI wurde nicht gefunden."));
  ChildOptions options{
      .program = *pfad,
      .arguments = {"models"},
      .environment = {{"AGY_CLI_DISABLE_AUTO_UPDATE", "true"}},
      .working_folder = antigravity_arbeitsordner(),
  };
  // The reader taken from the child below is dereferenced directly, which relies on this pipe
  // being requested.
  options.output = ChildStream::pipe;
  auto child = ChildProcess::start(co_await asio::this_coro::executor, options);
  if (!child) co_return fail(provider_error("Antigravity liess sich nicht starten: " + child.error().detail()));
  auto output = child->take_output();
  auto outcome = co_await (output_and_exit(*child, *output) || runtime::sleep_for(kDeadline));
  // The 30 s cover reading and exiting together, so a tool that prints its list but does not end
  // also lands here.
  if (outcome.index() == 1) co_return fail(AppError(ErrorKind::gemini_unreachable));
  auto& read = std::get<0>(outcome);
  if (!read) co_return fail(provider_error("Antigravity: " + read.error().detail()));
  auto models = antigravity_modelle_lesen(*read);
  // An empty list is reported as an error, so a successful outcome has at least one model.
  if (models.empty()) {
    co_return fail(provider_error(
        "Antigravity hat keine Modelle gemeldet. Ist die Anmeldung noch gültig?              Einmal `agy` in "
        "einer Eingabeaufforderung starten und anmelden."));
  }
  log::info(kAntigravityLogTarget, "Antigravity-Modelle abgefragt", {{"anzahl", models.size()}});
  co_return models;
}

}  // namespace zarvo::llm
