/*
 * Sending collects the log files, packs them with the user's texts and a machine description into
 * one compressed body, posts it and turns the answer into a receipt; withdrawing sends a DELETE
 * for the code of such a receipt. The packing runs as one job on the blocking pool, and the
 * coroutine resumes with the bundle and the number of files it still holds. Transport failures,
 * error statuses and unreadable answers all end as an AppError for the page.
 */
#include "commands/protokoll.hpp"

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_dir.hpp"
#include "base/result.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "base/text.hpp"
#include "base/url_encoding.hpp"
#include "telemetry/log_bundle.hpp"
#include "telemetry/log_collection.hpp"

namespace zarvo::commands {
namespace {

using telemetry::ProtokollDatei;

// A missing note and a blank one both become nullopt, so the bundle has one form for "no note"; "
// hi " becomes "hi".
std::optional<std::string> trimmed_note(const std::optional<std::string>& notiz) {
  if (!notiz) return std::nullopt;
  const auto trimmed = text::trim(*notiz);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Drops the oldest file until the compressed bundle fits.
Result<std::string> fitting_bundle(const telemetry::BundleText& text, const telemetry::MachineDescription& machine,
                                   std::vector<ProtokollDatei>& files) {
  // Each round packs everything afresh, because the compressed size is known only after packing.
  // The caller's vector is shortened in place, so three files mean at most four packings: with 3,
  // 2, 1 and 0 files.
  while (true) {
    auto packed = telemetry::buendel_packen(text, machine, files);
    TRY(packed);
    if (packed->size() <= telemetry::kBundleLimit) return packed;
    // Tested before pop_back, which is undefined on an empty vector. Getting here means the texts
    // and the machine description alone exceed the limit.
    if (files.empty()) return fail(AppError(ErrorKind::protokoll_zu_gross));
    // This relies on the list running from newest to oldest.
    files.pop_back();
    log::debug(kLogUploadLogTarget, "Bündel zu gross, älteste Datei fällt weg",
               {{"gepackt", packed->size()}, {"verbleibend", files.size()}});
  }
}

// {"code": "...", "gueltig_bis": "..."}; other members are ignored.
Result<std::string> receipt(const std::string& body) {
  auto read = json::read_json_text(body);
  if (!read) return fail(AppError(ErrorKind::protokoll_abgewiesen));
  nlohmann::json& answer = *read;
  // The order of the tests matters: operator[] on a non-object throws, and on a missing key it
  // would insert a null, so is_object and contains come first.
  const bool complete = answer.is_object() && answer.contains("code") && answer["code"].is_string() &&
                        answer.contains("gueltig_bis") && answer["gueltig_bis"].is_string();
  if (!complete) {
    log::error(kLogUploadLogTarget, "Antwort ohne Code oder Frist");
    return fail(AppError(ErrorKind::protokoll_abgewiesen));
  }
  const auto code = answer["code"].get<std::string>();
  log::info(kLogUploadLogTarget, "Protokollbündel angekommen", {{"code", code}});
  json::Writer out;
  out.begin_object();
  out.key("code");
  out.string(code);
  // The service writes gueltig_bis, the page reads gueltigBis.
  out.key("gueltigBis");
  out.string(answer["gueltig_bis"].get<std::string>());
  out.end_object();
  return out.take();
}

AppError unreachable(const telemetry::DataService& service) {
  return {ErrorKind::protokoll_unerreichbar, service.host()};
}

}  // namespace

asio::awaitable<Result<std::string>> protokoll_senden(LogUploadContext context, core::Settings settings,
                                                      std::string bericht, std::optional<std::string> notiz) {
  const bool gefiltert = settings.advanced.log_transcripts;
  // Hardware detection, reading up to 48 MiB of logs, their redaction and
  // the compression take seconds: on a runtime thread they would stall the
  // session and every other task for that long.
  auto pack = [describe = context.describe_machine,
               text = telemetry::BundleText{std::move(bericht), trimmed_note(notiz)}]() {
    const auto machine = describe();
    auto files = telemetry::protokolldateien_sammeln(log::log_dir());
    auto packed = fitting_bundle(text, machine, files);
    // The size is taken after fitting_bundle has returned, so it counts the files left in the
    // bundle and not those collected.
    return std::pair{std::move(packed), files.size()};
  };
  // The job owns its captures, the texts included, so it needs nothing from this coroutine's frame
  // while it runs on another thread.
  auto [packed, file_count] = co_await runtime::run_blocking(std::move(pack));
  CO_TRY(packed);
  // Logged before the request is built, because the body is moved out of `packed` there.
  log::info(kLogUploadLogTarget, "Protokollbündel wird gesendet",
            {{"dateien", file_count}, {"bytes", packed->size()}, {"gefiltert", gefiltert}});
  http::Request request(http::Method::post, context.service.log_upload_address());
  request.with_body(std::move(*packed), "application/json");
  // The content type describes the JSON inside, this header the compression around it; the service
  // needs both to read the body.
  request.with_header("content-encoding", "gzip");
  request.timeout = kLogUploadTimeLimit;
  const auto answer = co_await telemetry::send_to_data_service(std::move(request), telemetry::AnswerBody::read);
  // An answer that had begun counts by its status: a success whose body
  // breaks off is no readable receipt, which needs no log entry.
  if (!answer && answer.error().error_class == http::ErrorClass::broken_answer) {
    const auto status = answer.error().status;
    // A 413 that breaks off is still reported as a 413, while a 200 that breaks off falls through
    // to protokoll_abgewiesen.
    if (status < 200 || status > 299) co_return fail(telemetry::map_upload_status(status));
    co_return fail(AppError(ErrorKind::protokoll_abgewiesen));
  }
  if (!answer && answer.error().error_class == http::ErrorClass::sink) {
    log::error(kLogUploadLogTarget, "Antwort ohne Code oder Frist", {{"error", answer.error().text}});
    co_return fail(AppError(ErrorKind::protokoll_abgewiesen));
  }
  // The two error classes above have returned by now, so what remains counts as the service not
  // being reached.
  if (!answer) {
    log::warn(kLogUploadLogTarget, "Protokollbündel nicht gesendet", {{"error", answer.error().text}});
    co_return fail(unreachable(context.service));
  }
  // The status is judged before the body, so receipt() sees only the bodies of successful answers.
  if (!answer->is_success()) co_return fail(telemetry::map_upload_status(answer->status));
  co_return receipt(answer->body);
}

// Only the status of the answer counts here; unlike the upload, the call does not ask for the
// body. The code is trimmed because it may have been pasted, and percent-encoded so that a space
// inside it cannot break the path.
asio::awaitable<Result<void>> protokoll_zuruecknehmen(telemetry::DataService service, std::string code) {
  const std::string trimmed(text::trim(code));
  http::Request request(http::Method::delete_, service.log_upload_address() + "/" + percent_encode(trimmed));
  request.timeout = kWithdrawalTimeLimit;
  const auto answer = co_await telemetry::send_to_data_service(std::move(request));
  if (!answer) {
    log::warn(kLogUploadLogTarget, "Rücknahme nicht gesendet", {{"error", answer.error().text}});
    co_return fail(unreachable(service));
  }
  if (!answer->is_success()) co_return fail(telemetry::map_upload_status(answer->status));
  log::info(kLogUploadLogTarget, "Protokollbündel zurückgenommen", {{"code", trimmed}});
  co_return Result<void>{};
}

}  // namespace zarvo::commands
