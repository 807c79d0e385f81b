/*
 * Runs a blocking HTTP transfer as something a task can await, and turns its outcome into a body
 * or a provider error. The exchange itself yields a response or a transport error, the next step
 * sorts that into text or error, and a model list is parsed from the text it gets. The pool job
 * and the awaiting frame share one cancel token, which is how a dropped run reaches a transfer
 * that is still going on another thread.
 */
#include "llm/http_austausch.hpp"

#include "base/runtime/blocking_pool.hpp"

namespace zarvo::llm {
namespace {

// Answers and model lists run to a few MiB at most; a service that sends
// on and on past this is not giving an answer.
constexpr std::size_t kLargestBody = 32U * 1024U * 1024U;

class SuccessBody final : public http::BodySink {
 public:
  std::expected<http::BodyWanted, std::string> begin(const http::ResponseHead& head) override {
    return head.is_success() ? http::BodyWanted::yes : http::BodyWanted::no;
  }
  // Checks the size before appending, so the buffer stays within the limit: a piece that ends
  // exactly at 33554432 bytes still fits, one byte more ends the transfer with this reason.
  std::expected<void, std::string> write(std::string_view piece) override {
    if (body_.size() + piece.size() > kLargestBody) {
      return std::unexpected("länger als " + std::to_string(kLargestBody) + " Bytes");
    }
    body_.append(piece);
    return {};
  }
  std::string take() { return std::move(body_); }

 private:
  std::string body_;
};

// Fires the transfer's token unless the exchange came to its end: the
// awaiting frame is destroyed or unwound when the run is dropped.
class AbortOnDrop {
 public:
  explicit AbortOnDrop(CancelToken token) : token_(std::move(token)) {}
  ~AbortOnDrop() {
    if (armed_) token_.cancel();
  }
  AbortOnDrop(const AbortOnDrop&) = delete;
  AbortOnDrop& operator=(const AbortOnDrop&) = delete;
  void disarm() { armed_ = false; }

 private:
  CancelToken token_;
  bool armed_ = true;
};

}  // namespace

asio::awaitable<std::expected<http::Response, http::HttpError>> austauschen(std::shared_ptr<const http::Client> client,
                                                                            http::Request request) {
  const CancelToken token;
  AbortOnDrop guard(token);
  // The job owns client, request and token by value, because it may still be running on the pool
  // when the awaiting frame and its locals are gone.
  auto job = [client = std::move(client), request = std::move(request),
              token]() -> std::expected<http::Response, http::HttpError> {
    SuccessBody sink;
    auto head = client->stream(request, sink, token);
    TRY(head);
    http::Response response;
    // Fills the head part of the response alone; the body was gathered by the sink and is moved in
    // afterwards.
    static_cast<http::ResponseHead&>(response) = std::move(*head);
    response.body = sink.take();
    return response;
  };
  auto ausgetauscht = co_await runtime::run_blocking(std::move(job));
  // Reached once the job has delivered its result. A frame that is destroyed or left by an
  // exception skips this line, and the guard then cancels the token.
  guard.disarm();
  co_return ausgetauscht;
}

AppError ausgebliebene_antwort(const http::HttpError& error, std::string_view anbieter) {
  if (error.error_class == http::ErrorClass::timeout) {
    return provider_error(std::string(anbieter) + " hat nicht rechtzeitig geantwortet.");
  }
  return AppError(ErrorKind::gemini_unreachable);
}

asio::awaitable<Result<std::string>> erfolgreicher_koerper(std::shared_ptr<const http::Client> client,
                                                           http::Request request, Fehlerwege fehler,
                                                           std::string_view unlesbar) {
  auto austausch = austauschen(std::move(client), std::move(request));
  auto response = co_await std::move(austausch);
  // Has to come before the transport branch: here the service did answer and the sink refused the
  // body, so reporting it through `fehler.transport` could call a reachable service unreachable.
  if (!response && response.error().error_class == http::ErrorClass::sink) {
    co_return fail(provider_error(std::string(unlesbar) + response.error().text));
  }
  if (!response) co_return fail(fehler.transport(response.error()));
  // The sink declined the body for such a status, so there is no text to pass on.
  if (!response->is_success()) co_return fail(fehler.status(response->status));
  co_return std::move(response->body);
}

asio::awaitable<Result<std::vector<ModellEintrag>>> modelle_holen(std::shared_ptr<const http::Client> client,
                                                                  http::Request request, Fehlerwege fehler,
                                                                  ModellAuswertung auswerten) {
  auto austausch = erfolgreicher_koerper(std::move(client), std::move(request), fehler, kModellListeUnlesbar);
  const auto body = co_await std::move(austausch);
  CO_TRY(body);
  co_return auswerten(*body);
}

void mit_bearer(http::Request& request, std::string_view key) {
  request.with_header("Authorization", "Bearer " + std::string(key));
}

}  // namespace zarvo::llm
