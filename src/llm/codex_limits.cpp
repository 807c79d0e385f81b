/*
 * Asks the Codex tool for the account's quota by talking JSON-RPC to it, one message per line.
 * `codex_limits_abfragen` starts the tool and runs `exchange` against a deadline; `exchange` does
 * the handshake, sends the request and passes the matching answer to `codex_limits_lesen`. That
 * function tells a reported error from a result and reads the windows with the record readers.
 * `codex_limits_json` writes the same structure back out under the same member names.
 */
#include "llm/codex_limits.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include <array>
#include <chrono>
#include <limits>

#include "base/child_process.hpp"
#include "base/identifying.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "base/text.hpp"
#include "llm/provider_error.hpp"
#include "llm/werkzeug.hpp"

namespace zarvo::llm {
namespace {

using namespace asio::experimental::awaitable_operators;
using namespace std::chrono_literals;

// Covers the whole exchange, handshake included, not each message.
constexpr auto kDeadline = 30s;
constexpr std::array<std::string_view, 3> kLimitsFields = {"primary", "secondary", "planType"};
constexpr std::array<std::string_view, 3> kWindowFields = {"usedPercent", "windowDurationMins", "resetsAt"};

bool read_used_percent(json::Reader& r, double& out) {
  nlohmann::json value;
  if (!r.read_value(value)) return false;
  // Whole numbers pass too: 42 is read as 42.0.
  if (!value.is_number()) return r.fail_here("invalid type: " + std::string(value.type_name()) + ", expected f64");
  out = value.get<double>();
  return true;
}

// An integer in [min, max], or null for none.
template <class T>
bool read_optional_integer(json::Reader& r, std::optional<T>& out, std::string_view type) {
  nlohmann::json value;
  if (!r.read_value(value)) return false;
  if (value.is_null()) {
    out.reset();
    return true;
  }
  const auto fault = [&] {
    return r.fail_here("invalid value: " + json::compact_text(value) + ", expected " + std::string(type));
  };
  // The parser stores non-negative integers as unsigned, so this branch takes them for signed
  // targets too. For a u32, 4294967295 passes and 4294967296 is refused.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return fault();
    out = static_cast<T>(number);
    return true;
  }
  // What is left is a negative integer or no integer at all: -5 is fine for an i64 and refused for
  // a u32, and 300.0 is refused for both.
  if (!value.is_number_integer() || !std::numeric_limits<T>::is_signed) return fault();
  // No range check is needed while `std::int64_t` is the one signed type used here; a narrower one
  // would need it.
  out = static_cast<T>(value.get<std::int64_t>());
  return true;
}

bool read_window(json::Reader& r, RateLimitWindow& window) {
  return r.read_record({"RateLimitWindow", kWindowFields, 1}, [&](std::size_t index) {
    if (index == 0) return read_used_percent(r, window.used_percent);
    if (index == 1) return read_optional_integer(r, window.window_duration_mins, "u32");
    return read_optional_integer(r, window.resets_at, "i64");
  });
}

bool read_limits(json::Reader& r, CodexLimits& limits) {
  return r.read_record({"CodexLimits", kLimitsFields, 0}, [&](std::size_t index) {
    if (index == 2) return r.read_optional(limits.plan_type, [&](std::string& text) { return r.read_string(text); });
    auto& window = index == 0 ? limits.primary : limits.secondary;
    return r.read_optional(window, [&](RateLimitWindow& read) { return read_window(r, read); });
  });
}

void write_window(json::Writer& out, const std::optional<RateLimitWindow>& window) {
  // An absent window is written as null, so its key stays in the output.
  if (!window) {
    out.null();
    return;
  }
  out.begin_object();
  out.member("usedPercent", window->used_percent);
  out.member("windowDurationMins", window->window_duration_mins);
  out.member("resetsAt", window->resets_at);
  out.end_object();
}

asio::awaitable<Result<void>> zeile_senden(ChildInput& input, std::string_view request) {
  // The line feed ends the message; without it the tool would go on waiting for the rest of the
  // line.
  auto written = co_await input.write(std::string(request) + "\n");
  if (!written) co_return fail(provider_error("Codex: " + written.error().detail()));
  co_return Result<void>{};
}

asio::awaitable<Result<CodexLimits>> exchange(ChildInput& input, ChildLineReader& output) {
  // The order is the protocol's: the answer to id 1 must arrive before `initialized` is sent, and
  // that notification has no id and gets no answer. Of answer 1 only the arrival matters here.
  CO_TRY(co_await zeile_senden(input, kInitialisierung));
  CO_TRY(co_await antwort_abwarten(output, 1));
  CO_TRY(co_await zeile_senden(input, kInitialisiert));
  CO_TRY(co_await zeile_senden(input, kLimitsAnfrage));
  auto answer = co_await antwort_abwarten(output, 2);
  CO_TRY(answer);
  co_return codex_limits_lesen(*answer);
}

}  // namespace

asio::awaitable<Result<nlohmann::json>> antwort_abwarten(ChildLineReader& output, std::uint64_t id) {
  while (true) {
    auto line = co_await output.next_line();
    if (!line || !*line) co_return fail(AppError(ErrorKind::gemini_unreachable));
    auto reader = json::Reader::from_text(**line);
    nlohmann::json value;
    // Other output, such as notifications or log lines, is skipped. The loop has no limit of its
    // own and relies on the caller's deadline.
    if (!reader.read_value(value) || !reader.finish() || !value.is_object()) continue;
    const auto member = value.find("id");
    // An id sent as the text "2" does not match the number 2.
    if (member != value.end() && member->is_number_unsigned() && member->get<std::uint64_t>() == id) {
      co_return value;
    }
  }
}

Result<CodexLimits> codex_limits_lesen(const nlohmann::json& antwort) {
  if (!antwort.is_object()) return fail(provider_error("Codex meldet kein Kontingent."));
  // The error is looked at before the result, and without a text message it gets the fixed
  // sentence below.
  if (const auto error = antwort.find("error"); error != antwort.end()) {
    if (error->is_object()) {
      const auto message = error->find("message");
      if (message != error->end() && message->is_string())
        return fail(provider_error(identifying(message->get<std::string>())));
    }
    return fail(provider_error("Codex hat die Auskunft verweigert."));
  }
  const auto result = antwort.find("result");
  if (result == antwort.end() || !result->is_object() || !result->contains("rateLimits")) {
    return fail(provider_error("Codex meldet kein Kontingent."));
  }
  auto reader = json::Reader::from_value(result->at("rateLimits"));
  CodexLimits limits;
  if (!read_limits(reader, limits)) return fail(provider_error("Kontingent nicht lesbar: " + reader.error_text()));
  return limits;
}

std::string codex_limits_json(const CodexLimits& limits) {
  json::Writer out;
  out.begin_object();
  out.key("primary");
  write_window(out, limits.primary);
  out.key("secondary");
  write_window(out, limits.secondary);
  out.member("planType", limits.plan_type);
  out.end_object();
  return out.take();
}

asio::awaitable<Result<CodexLimits>> codex_limits_abfragen() {
  const auto pfad = codex_finden();
  if (!pfad) co_return fail(provider_error("Die Codex-CLI wurde nicht gefunden."));
  ChildOptions options{.program = *pfad, .arguments = {"app-server"}};
  options.input = ChildStream::pipe;
  options.output = ChildStream::pipe;
  auto child = ChildProcess::start(co_await asio::this_coro::executor, options);
  if (!child) co_return fail(provider_error("Codex liess sich nicht starten: " + child.error().detail()));
  auto input = child->take_input();
  if (!input) co_return fail(provider_error("Codex nimmt keine Eingabe an."));
  auto output = child->take_output();
  if (!output) co_return fail(provider_error("Codex gibt nichts aus."));
  // `exchange` holds references, so both pipe ends stay in this coroutine until the race is
  // decided.
  auto outcome = co_await (exchange(*input, *output) || runtime::sleep_for(kDeadline));
  // The server mode is not left running after the answer: the tool is ended before either outcome
  // is returned.
  child->kill();
  if (outcome.index() == 1) co_return fail(AppError(ErrorKind::gemini_unreachable));
  co_return std::get<0>(std::move(outcome));
}

}  // namespace zarvo::llm
