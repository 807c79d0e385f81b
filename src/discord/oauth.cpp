/*
 * Gets tokens from Discord's token endpoint with a form post and keeps them as one JSON record in
 * the credential store. The answer and the stored record go through the same reader and differ in
 * their third field: a lifetime in the answer, a Unix time in the store. request_tokens therefore
 * adds the current time before it hands tokens on. The request runs on the blocking pool while the
 * coroutine waits, whereas loading and storing block their caller.
 */
#include "discord/oauth.hpp"

#include <array>
#include <chrono>
#include <limits>

#include "base/http/client.hpp"
#include "base/http/status_text.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "base/text.hpp"
#include "base/url_encoding.hpp"
#include "secrets/secret_store.hpp"

namespace zarvo::discord {
namespace {

constexpr std::string_view kUserAgent = "ZarvoVoice/0.1.6";
constexpr std::chrono::seconds kTokenRequestTimeout{20};
// A token answer is a few hundred bytes; this is far above any real one.
constexpr std::uint64_t kTokenAnswerLimit = 1024 * 1024;

// The order matters: read_token_record assigns the values by position, not by name.
constexpr std::array<std::string_view, 3> kTokenFields = {"access_token", "refresh_token", "expires_in"};

AppError internal(std::string text) { return AppError::internal(std::move(text)); }

// The body of a refusal may be anything, even no JSON at all; it then gives a stock phrase, and
// the caller's message still carries the status.
std::string refusal_reason(std::string_view body) {
  const auto read = json::read_json_text(body);
  if (!read || !read->is_object()) return "ohne verwertbare Angabe";
  const nlohmann::json& answer = *read;
  const auto error = answer.find("error");
  if (error == answer.end() || !error->is_string()) return "ohne verwertbare Angabe";
  const auto& code = error->get_ref<const std::string&>();
  if (code == "invalid_grant") {
    return "Der Code ist abgelaufen oder wurde bereits eingelöst. Die Freigabe muss erneut erteilt werden.";
  }
  if (code == "invalid_client") return "Der Client-Schlüssel passt nicht zur Anwendungskennung.";
  // Other codes stay visible as they came, followed by the description when there is one.
  const auto description = answer.find("error_description");
  if (description != answer.end() && description->is_string()) {
    return code + " — " + description->get<std::string>();
  }
  return code;
}

// The fields in the stored record's order with the answer's third field
// standing for either "expires_in" or "expires_at".
Result<Tokens> read_token_record(std::string_view text, std::span<const std::string_view> fields) {
  if (!text::is_valid_utf8(text)) return fail(internal("kein gültiges UTF-8"));
  auto reader = json::Reader::from_text(text);
  Tokens tokens;
  const json::RecordShape shape{"Tokens", fields, 3};
  const bool read = reader.read_record(shape, [&](std::size_t index) {
    switch (index) {
      case 0: return reader.read_string(tokens.access_token);
      case 1: return reader.read_string(tokens.refresh_token);
      // The number is stored as read. For a token answer it is still a lifetime here, until
      // request_tokens turns it into a point in time.
      default: return reader.read_u64(tokens.expires_at);
    }
  });
  if (!read || !reader.finish()) return fail(internal(reader.error_text()));
  return tokens;
}

// These must match the keys tokens_json writes; otherwise load_tokens would find each stored
// record unreadable and delete it.
constexpr std::array<std::string_view, 3> kStoredFields = {"access_token", "refresh_token", "expires_at"};

// The client's own failure, an answer that broke off (or grew past the cap)
// and no answer at all are three different faults for whoever reads the log.
AppError token_request_error(const http::HttpError& error) {
  switch (error.error_class) {
    case http::ErrorClass::no_client: return internal("HTTP-Client nicht erstellbar: " + error.text);
    case http::ErrorClass::broken_answer:
    case http::ErrorClass::sink: return internal("Antwort von Discord unvollständig: " + error.text);
    default: return internal("Discords Token-Dienst ist nicht erreichbar: " + error.text);
  }
}

}  // namespace

std::uint64_t unix_seconds(const Clock& clock) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock.wall_now().time_since_epoch()).count();
  // A clock set before 1970 gives 0. Cast directly, -1 would become the largest value and make
  // every token look expired.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// `clock` is used after the wait, so it must outlive the coroutine; the endpoint and the fields
// are held by value.
asio::awaitable<Result<Tokens>> request_tokens(std::string endpoint, std::vector<FormField> fields,
                                               const Clock& clock) {
  std::string body;
  // Two fields give, for example, "client_id=42&grant_type=refresh_token". Encoding names and
  // values keeps an "&" or "=" inside a secret from splitting the form.
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body.push_back('&');
    // Percent-encoded (a blank as %20), which a form decoder reads as well.
    body += percent_encode(name);
    body.push_back('=');
    body += percent_encode(value);
  }
  http::Request request(http::Method::post, std::move(endpoint));
  request.with_body(std::move(body), "application/x-www-form-urlencoded");
  request.timeout = kTokenRequestTimeout;
  request.max_body_bytes = kTokenAnswerLimit;
  // The job owns its request and builds its own client, so the pool thread shares neither with the
  // coroutine.
  auto job = [request = std::move(request)] {
    http::ClientOptions options;
    options.user_agent = kUserAgent;
    const http::Client client(std::move(options));
    return client.send(request);
  };
  auto answer = co_await runtime::run_blocking(std::move(job));
  // The lifetime is counted from the moment the answer is here, not from when the request was
  // sent.
  const auto answered_at = unix_seconds(clock);
  if (!answer) co_return fail(token_request_error(answer.error()));
  const auto& response = *answer;
  // A refusal by the service is a delivered answer, so it arrives here and not as a transport
  // error.
  if (!response.is_success()) {
    co_return fail(internal("Discord lehnte die Anmeldung ab (" + http::status_text(response.status) +
                            "): " + refusal_reason(response.body)));
  }
  auto tokens = read_token_record(response.body, kTokenFields);
  if (!tokens) co_return fail(internal("Antwort von Discord unlesbar: " + tokens.error().detail()));
  // A lifetime beyond the clock's range lasts to its end instead of wrapping
  // into the past, which would ask for fresh tokens on every use.
  constexpr auto kLatest = std::numeric_limits<std::uint64_t>::max();
  // Compared by subtraction, because the sum itself could wrap. A lifetime of 604,800 answered at
  // 1,700,000,000 expires at 1,700,604,800.
  tokens->expires_at = tokens->expires_at > kLatest - answered_at ? kLatest : tokens->expires_at + answered_at;
  co_return std::move(*tokens);
}

std::string tokens_json(const Tokens& tokens) {
  json::Writer out;
  out.begin_object();
  out.key("access_token");
  out.string(tokens.access_token);
  out.key("refresh_token");
  out.string(tokens.refresh_token);
  out.key("expires_at");
  out.number(tokens.expires_at);
  out.end_object();
  return out.take();
}

Result<Tokens> parse_tokens(std::string_view text) { return read_token_record(text, kStoredFields); }

// A failing store is an error, while a missing record and an unreadable one both give none, which
// ensure_session reports as an approval not yet granted.
Result<std::optional<Tokens>> load_tokens(platform::CredentialStore& store) {
  auto stored = secrets::read_secret(store, secrets::SecretKind::discord_tokens);
  TRY(stored);
  if (!*stored) return std::nullopt;
  auto tokens = parse_tokens(**stored);
  if (tokens) return std::optional<Tokens>(std::move(*tokens));
  log::warn(kDiscordOauthLogTarget, "Abgelegte Discord-Token sind unlesbar, sie werden verworfen",
            {{"error", tokens.error().detail()}});
  (void)secrets::delete_secret(store, secrets::SecretKind::discord_tokens);
  // The outcome of the deletion is ignored: if the record stays, the next load finds it unreadable
  // and tries again.
  return std::nullopt;
}

Result<void> store_tokens(platform::CredentialStore& store, const Tokens& tokens) {
  return secrets::store_secret(store, secrets::SecretKind::discord_tokens, tokens_json(tokens));
}

}  // namespace zarvo::discord
