/*
 * Sends one GET, with a range when resuming, and streams the body through a sink that writes the
 * partial file, paces the reports and enforces the size limit. The sink notes which of its steps
 * refused, because the client's error class says only that the sink did; afterwards the note
 * becomes the caller's error or, for an overlong body, a normal end. The file is flushed before
 * its length is returned, and judging that length is left to require_complete().
 */
#include "speech/download/partial_download.hpp"

#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "base/http/client.hpp"
#include "base/http/file_sink.hpp"
#include "base/http/http_error.hpp"
#include "base/http/status_text.hpp"
#include "base/log.hpp"
#include "speech/models/model_progress.hpp"

namespace zarvo::speech::download {
namespace {

// `transfer` blames the server's answer, `open` and `write` the local file; `too_long` stops the
// stream without becoming an error.
enum class SinkFailure : std::uint8_t { none, transfer, open, write, too_long };

// The file sink with what the downloads add: the restart warning, paced
// reports, the size limit, and which of its steps failed.
class PacedFileSink final : public http::BodySink {
 public:
  PacedFileSink(const PartialDownload& download, const ServerWording& wording, EventSink& events, const Clock& clock)
      : download_(download), wording_(wording), events_(events), clock_(clock),
        file_(download.partial_path, download.have) {}

  std::expected<http::BodyWanted, std::string> begin(const http::ResponseHead& head) override {
    // Keeps the body of an error answer out of the partial file, so the earlier bytes survive a
    // refused request.
    if (!head.is_success()) return http::BodyWanted::no;
    // A range was asked for, so a success other than 206 brings the whole body from its first
    // byte.
    if (download_.have > 0 && head.status != 206) log::warn(wording_.log_target, wording_.restart_warning);
    auto wanted = file_.begin(head);
    // The file sink refuses a range it cannot append, which is the server's
    // fault rather than the file's.
    if (!wanted)
      return refuse(head.status == 206 && !starts_at_have(head) ? SinkFailure::transfer : SinkFailure::open,
                    wanted.error());
    // Has to be set before the first write(), which uses the pacer without checking it.
    pacer_.emplace(clock_);
    report();
    return wanted;
  }

  std::expected<void, std::string> write(std::string_view piece) override {
    if (auto written = file_.write(piece); !written) return refuse(SinkFailure::write, written.error());
    // A server that sends more than the expected size is not waited out.
    if (done() > download_.expected_size) return refuse(SinkFailure::too_long, "longer than expected");
    if (pacer_->due()) report();
    return {};
  }

  std::expected<void, std::string> finish() { return file_.finish(); }
  bool opened() const { return file_.opened(); }
  // Until the file is opened, the earlier attempt's bytes are the count, so a cancel before any
  // answer still gives the right length.
  std::uint64_t done() const { return opened() ? file_.bytes_in_file() : download_.have; }
  SinkFailure failure() const { return failure_; }
  const std::string& failure_text() const { return failure_text_; }

  // With 600 bytes in earlier files and 100 in this one, the report says 700 of the overall total.
  void report() {
    const auto total = download_.progress_total > 0 ? download_.progress_total : download_.expected_size;
    (void)emit_model_progress(
        events_, {download_.progress_id, ProgressPhase::downloading, download_.progress_before + done(), total});
  }

 private:
  // Only sorts a refusal: with 500 bytes kept, a range that starts elsewhere, or none that can be
  // read, is the server's fault.
  bool starts_at_have(const http::ResponseHead& head) const {
    const auto range = head.content_range();
    return range && range->first == download_.have;
  }

  // The text is needed twice: the copy kept here is for sink_error(), the returned one for the
  // client.
  std::unexpected<std::string> refuse(SinkFailure failure, std::string text) {
    failure_ = failure;
    failure_text_ = text;
    return std::unexpected(std::move(text));
  }

  const PartialDownload& download_;
  const ServerWording& wording_;
  EventSink& events_;
  const Clock& clock_;
  http::FileSink file_;
  std::optional<ProgressPacer> pacer_;
  SinkFailure failure_ = SinkFailure::none;
  std::string failure_text_;
};

AppError transfer_error(const ServerWording& wording, const http::HttpError& error) {
  switch (error.error_class) {
    case http::ErrorClass::timeout: return AppError::internal(std::string(wording.timeout));
    case http::ErrorClass::no_connection: return AppError::internal(std::string(wording.no_connection));
    default: return AppError::internal(std::string(wording.transfer_failed) + error.text);
  }
}

AppError status_error(const ServerWording& wording, int status) {
  return AppError::internal(std::string(wording.status_refused) + http::status_text(status) + ".");
}

// Nothing is returned for `too_long`, so the attempt ends normally with more bytes than expected
// and require_complete() rejects it.
std::optional<AppError> sink_error(const PacedFileSink& sink, const ServerWording& wording) {
  switch (sink.failure()) {
    case SinkFailure::transfer: return transfer_error(wording, {http::ErrorClass::other, sink.failure_text()});
    case SinkFailure::open: return AppError::internal("Zieldatei nicht schreibbar: " + sink.failure_text());
    case SinkFailure::write: return AppError::internal("Schreiben fehlgeschlagen: " + sink.failure_text());
    case SinkFailure::too_long:
    case SinkFailure::none: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

Result<DownloadEnd> download_to_partial_file(const PartialDownload& download, const ServerWording& wording,
                                             const CancelToken& cancel, EventSink& events, const Clock& clock) {
  http::ClientOptions options;
  options.user_agent = download.user_agent;
  options.connect_timeout = kDownloadConnectTimeout;
  const http::Client client(std::move(options));
  http::Request request(http::Method::get, download.url);
  if (download.have > 0) request.headers.push_back(http::range_from(download.have));

  PacedFileSink sink(download, wording, events, clock);
  const auto head = client.stream(request, sink, cancel);
  // The branches leave two unsuccessful ends to fall through to the flush: a cancel and an
  // overlong body.
  if (!head && head.error().error_class == http::ErrorClass::sink) {
    if (auto failure = sink_error(sink, wording)) return fail(*failure);
  } else if (!head && head.error().error_class != http::ErrorClass::cancelled) {
    return fail(transfer_error(wording, head.error()));
  } else if (head && !head->is_success()) {
    return fail(status_error(wording, head->status));
  }
  // Needed after a cancel as well, so that the length returned matches what a later attempt finds
  // on disk.
  if (auto flushed = sink.finish(); !flushed)
    return fail(AppError::internal("Puffer nicht schreibbar: " + flushed.error()));
  // The pacer may have held back the last pieces, so the final count is sent regardless of it.
  sink.report();
  return DownloadEnd{sink.done(), cancel.is_cancelled()};
}

std::uint64_t resume_offset(const std::filesystem::path& partial_path, std::uint64_t expected_size) {
  std::error_code error;
  const std::uint64_t have = std::filesystem::file_size(partial_path, error);
  // Has to come before the comparison, because on error file_size() returns the largest value,
  // which would pass for an oversized file.
  if (error) return 0;
  // Of 1000 expected bytes, 400 resume at 400, while 1000 or more start again at 0.
  if (have < expected_size) return have;
  std::filesystem::remove(partial_path, error);
  return 0;
}

Result<void> require_complete(std::uint64_t done, std::uint64_t expected_size) {
  if (done == expected_size) return {};
  return fail(AppError::internal(fmt::format("Der Download ist unvollständig: {} von {} Bytes.", done, expected_size)));
}

}  // namespace zarvo::speech::download
