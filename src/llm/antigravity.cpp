/*
 * Runs one request through the tool as a child process: a JSON line goes to its input, and JSON
 * lines are read back until a result event arrives, which becomes the answer or an error.
 * antigravity_starten launches the child and hands its error stream to a separate task.
 * antigravity_anfragen then takes over the process, writes, waits for a first line, collects the
 * rest and evaluates the collected text. antigravity_kalt_anfragen chains the two for callers
 * without a running process. The time limit is enforced by racing each wait against a timer.
 */
#include "llm/antigravity.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include <array>

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "base/runtime/runtime.hpp"
#include "base/text.hpp"
#include "llm/ereigniszeile.hpp"
#include "llm/provider_error.hpp"
#include "llm/werkzeug.hpp"
#include "llm/werkzeugausgabe.hpp"

namespace zarvo::llm {
namespace antigravity {
namespace {

// The readers below tell the fields apart by their position in these two arrays, so a changed
// order here needs the same change in their index tests.
constexpr std::array<std::string_view, 2> kEventFields = {"event", "result"};
constexpr std::array<std::string_view, 3> kResultFields = {"status", "response", "error"};

bool read_result(json::Reader& r, Ergebnis& result) {
  return r.read_record({"Ergebnis", kResultFields, 1}, [&](std::size_t index) {
    if (index == 0) return r.read_string(result.status);
    if (index == 1) return r.read_string(result.response);
    return r.read_optional(result.error, [&](std::string& text) { return r.read_string(text); });
  });
}

}  // namespace

std::optional<Ereignis> ereignis_lesen(std::string_view line) {
  // The outer record hands a present result on to read_result through the same reader, so the
  // nested object is consumed in place and an event without one leaves the field unset.
  return ereigniszeile_lesen<Ereignis>(line, [](json::Reader& reader, Ereignis& event) {
    return reader.read_record({"Ereignis", kEventFields, 1}, [&](std::size_t index) {
      if (index == 0) return reader.read_string(event.event);
      return reader.read_optional(event.result, [&](Ergebnis& result) { return read_result(reader, result); });
    });
  });
}

}  // namespace antigravity

namespace {

using namespace asio::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kStderrLines = 50;

std::int64_t ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool is_result_event(std::string_view line) {
  const auto event = antigravity::ereignis_lesen(line);
  return event && event->event == "result";
}

// Appends lines to `buffer` up to the first result event, the end of the
// output, a read failure or output past any answer's size.
asio::awaitable<void> read_rest(ChildLineReader& output, std::string& buffer) {
  // The size is tested before each read, so the last line may carry the buffer past the limit.
  // Whatever way the loop ends, the caller evaluates what has been collected.
  while (buffer.size() <= kLaengsteWerkzeugausgabe) {
    auto line = co_await werkzeugzeile(output);
    if (!line || !*line) co_return;
    // Stored before the test below, so that the result event itself is in the buffer when evaluate
    // looks for it.
    buffer += **line;
    buffer += '\n';
    if (is_result_event(**line)) co_return;
  }
}

Result<std::string> evaluate(std::string_view buffer) {
  // Parses the collected lines again and takes the first event that carries a result. A "result"
  // event without that object ends the reading but is passed over here, which leads to the message
  // about a missing result.
  for (const auto line : zeilen(buffer)) {
    const auto event = antigravity::ereignis_lesen(line);
    if (event && event->event == "result" && event->result) {
      const auto& result = *event->result;
      if (result.status == "SUCCESS") return result.response;
      // The tool's own error text is preferred. Without one the status stands in for it, so the
      // message still names a cause.
      return fail(provider_error("Antigravity: " + result.error.value_or(result.status)));
    }
  }
  return fail(provider_error("Antigravity hat kein Ergebnis gemeldet. Ist die Anmeldung noch gültig?"));
}

}  // namespace

std::vector<std::string> antigravity_argumente(const std::optional<std::string>& modell) {
  std::vector<std::string> arguments{"-p=",         "--input-format", "stream-json", "--output-format",
                                     "stream-json", "--sandbox"};
  // A model of nothing but blanks counts as unset, and the low effort is requested only when no
  // model is named.
  if (modell && !text::is_blank(*modell)) {
    arguments.emplace_back("--model");
    arguments.emplace_back(text::trim(*modell));
  } else {
    arguments.emplace_back("--effort");
    arguments.emplace_back("low");
  }
  return arguments;
}

// Puts the instructions and the user text into one message of role "user", separated by a fixed
// heading. The line breaks inside must be escaped by the JSON writer, because the tool takes one
// request per line.
std::string antigravity_anfragezeile(std::string_view system_prompt, std::string_view text) {
  std::string content(system_prompt);
  content += "\n\nZu überarbeitender Text:\n";
  content += text;
  json::Writer out;
  out.begin_object();
  out.member("event", "user");
  out.key("message");
  out.begin_object();
  out.member("content", content);
  out.member("role", "user");
  out.end_object();
  out.end_object();
  return out.take();
}

Result<ChildProcess> antigravity_starten(const asio::any_io_executor& executor, const std::filesystem::path& pfad,
                                         const std::optional<std::string>& modell) {
  ChildOptions options{
      .program = pfad,
      .arguments = antigravity_argumente(modell),
      .environment = {{"AGY_CLI_DISABLE_AUTO_UPDATE", "true"}},
      .working_folder = antigravity_arbeitsordner(),
      .input = ChildStream::pipe,
      .output = ChildStream::pipe,
      .error = ChildStream::pipe,
  };
  auto child = ChildProcess::start(executor, options);
  if (!child) return fail(provider_error("Antigravity liess sich nicht starten: " + child.error().detail()));
  // Drained from the start by a task of its own, since a tool that fills an unread pipe would
  // block. The reader is moved into that task, so the returned child no longer has it.
  if (auto error = child->take_error()) runtime::spawn(executor, antigravity_stderr_lesen(std::move(*error)));
  return child;
}

// Takes the reader by value because the task is detached and must own it for as long as it runs.
asio::awaitable<void> antigravity_stderr_lesen(ChildLineReader error) {
  std::size_t counted = 0;
  while (true) {
    auto line = co_await error.next_line();
    if (!line || !*line) co_return;
    const auto trimmed = text::trim(**line);
    if (trimmed.empty()) continue;
    ++counted;
    if (counted <= kStderrLines) {
      log::debug(kAntigravityLogTarget, "Antigravity meldet auf stderr", {{"zeile", log::Identifying{trimmed}}});
    } else if (counted == kStderrLines + 1) {
      log::debug(kAntigravityLogTarget, "Weitere stderr-Zeilen bleiben ungezeigt", {{"grenze", kStderrLines}});
    }
  }
}

asio::awaitable<AntigravityLauf> antigravity_anfragen(std::chrono::milliseconds zeitlimit,
                                                      std::optional<std::chrono::milliseconds> stumm_nach,
                                                      ChildProcess prozess, std::string system_prompt,
                                                      std::string text) {
  const auto start = Clock::now();
  if (auto input = prozess.take_input()) {
    // Failures are the reading's to show; a tool that never reads its input
    // must not hold the request beyond its time limit either.
    auto write = [&]() -> asio::awaitable<void> {
      // The line feed completes the request and is sent only if the line itself was written.
      // Capturing by reference works because the write is awaited before this function goes on.
      if (co_await input->write(antigravity_anfragezeile(system_prompt, text))) co_await input->write("\n");
    };
    co_await (write() || runtime::sleep_for(zeitlimit));
    // Tells the tool that no further request will follow.
    input->close();
  }
  auto output = prozess.take_output();
  if (!output) co_return AntigravityLauf{provider_error("Antigravity gibt nichts aus.")};

  // With a limit of 45 s and a stumm_nach of 3 s the first line has 3 s to arrive; without
  // stumm_nach it has the whole 45 s.
  const auto window = stumm_nach ? std::min(zeitlimit, *stumm_nach) : zeitlimit;
  auto first = co_await (werkzeugzeile(*output) || runtime::sleep_for(window));
  // Index 1 means the timer won. This is the one path that yields Stumm, which lets a caller tell
  // a silent process from one that failed.
  if (first.index() == 1) {
    log::debug(kAntigravityLogTarget, "Antigravity bleibt stumm", {{"ms", ms_since(start)}});
    prozess.kill();
    co_return AntigravityLauf{Stumm{}};
  }
  auto& line = std::get<0>(first);
  // The output failed or ended before a first line, so this is reported as an error and not as
  // silence.
  if (!line || !*line) {
    prozess.kill();
    co_return AntigravityLauf{provider_error("Antigravity hat den Auftrag nicht angenommen.")};
  }
  // Any first line counts as acceptance, even one that is no event. The time includes writing the
  // request, and every outcome from here on carries it.
  const auto angenommen_nach = Clock::now() - start;
  const auto event = antigravity::ereignis_lesen(**line);
  log::debug(
      kAntigravityLogTarget, "Antigravity meldet sich",
      {{"erste_zeile", log::Identifying{event ? event->event : std::string("?")}}, {"nach_ms", ms_since(start)}});
  std::string buffer = **line + "\n";
  // A first line that already is the result leaves nothing to wait for; reading on could only use
  // up the time limit.
  if (!event || event->event != "result") {
    // The rest gets only what is left: with a limit of 45 s and a first line after 4 s, 41 s. The
    // lower bound of zero keeps the timer from a negative duration.
    const auto left = std::max(Clock::duration::zero(), zeitlimit - (Clock::now() - start));
    const auto rest = co_await (read_rest(*output, buffer) || runtime::sleep_for(left));
    if (rest.index() == 1) {
      log::debug(kAntigravityLogTarget, "Antigravity hat das Zeitlimit gerissen", {{"ms", ms_since(start)}});
      prozess.kill();
      // Lines collected so far are dropped, since without a result event they hold no answer.
      co_return AntigravityLauf{AppError(ErrorKind::gemini_unreachable), angenommen_nach};
    }
  }
  log::debug(kAntigravityLogTarget, "Antigravity ist fertig", {{"ms", ms_since(start)}});
  // The process serves no second request, and everything evaluate needs is already in the buffer.
  prozess.kill();
  auto answer = evaluate(buffer);
  if (!answer) co_return AntigravityLauf{std::move(answer.error()), angenommen_nach};
  co_return AntigravityLauf{std::move(*answer), angenommen_nach};
}

asio::awaitable<AntigravityLauf> antigravity_kalt_anfragen(std::chrono::milliseconds zeitlimit,
                                                           std::filesystem::path pfad, std::string system_prompt,
                                                           std::string text, std::optional<std::string> modell) {
  auto prozess = antigravity_starten(co_await asio::this_coro::executor, pfad, modell);
  if (!prozess) co_return AntigravityLauf{std::move(prozess.error())};
  auto lauf = co_await antigravity_anfragen(zeitlimit, std::nullopt, std::move(*prozess), std::move(system_prompt),
                                            std::move(text));
  // No silence window was passed, so Stumm here means that the whole limit went by. It becomes the
  // same error as a timeout later in the run.
  if (std::holds_alternative<Stumm>(lauf.antwort)) co_return AntigravityLauf{AppError(ErrorKind::gemini_unreachable)};
  co_return lauf;
}

}  // namespace zarvo::llm
