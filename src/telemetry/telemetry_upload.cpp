/*
 * Sends at most one usage report per run of the task: wait, describe the machine, check that
 * sharing is on and an upload is due, post the JSON, and book the accepted upload in the telemetry
 * state. The report is a snapshot; the id, time and counts that were sent are handed back
 * unchanged, so the state can subtract exactly those. A failed attempt is logged and leaves the
 * state as it was.
 */
#include "telemetry/telemetry_upload.hpp"

#include <fmt/format.h>

#include "base/http/status_text.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "base/utc_text.hpp"

namespace zarvo::telemetry {
namespace {

constexpr int kSameDayHours = 20;

void write_system(json::Writer& out, const MachineDescription& machine) {
  out.key("system");
  out.begin_object();
  out.key("cpu");
  out.string(machine.cpu);
  out.key("gpu");
  out.put(machine.gpu);
  out.key("kerne");
  out.put(machine.kerne);
  out.key("ram_gb");
  // Whole GiB, rounded down: 16000 MB gives 15, 16384 gives 16.
  out.number(machine.ram_mb / 1024);
  out.key("treiber");
  out.put(machine.treiber);
  out.key("vram_mb");
  out.put(machine.vram_mb);
  out.key("windows");
  out.string(machine.windows);
  out.end_object();
}

// usage() is called only once an upload is due and an id exists. The machine is left for the task
// to fill in.
std::optional<UsageReport> due_report(const TelemetryTaskContext& context, const std::string& attempt) {
  if (!upload_due(context.telemetry->zuletzt_gesendet(), attempt)) return std::nullopt;
  auto kennung = context.telemetry->clone_kennung();
  if (!kennung) return std::nullopt;
  UsageReport report;
  report.gesendet = attempt;
  report.installation = std::move(*kennung);
  report.nutzung = context.usage();
  report.fehler = context.telemetry->error_counts();
  return report;
}

}  // namespace

std::string utc_time_text(std::chrono::system_clock::time_point when) {
  // Whole seconds in one fixed form, since upload_due compares these texts as strings.
  return utc_date_time_text(std::chrono::floor<std::chrono::seconds>(when)) + "Z";
}

// Due when the last upload lies before a cut-off 20 hours back, but no earlier than hour 0 of the
// attempt's own day. An attempt at 21:30 gives 01:30, so an upload at 01:10 that day is due again
// and one at 08:00 is not; an attempt at 09:15 gives 00:15, so any upload of the day before is
// due. The text comparison works because date and time run from the largest unit to the smallest
// at fixed width.
bool upload_due(const std::optional<std::string>& zuletzt_gesendet, std::string_view attempt) {
  if (!zuletzt_gesendet) return true;
  const auto t = attempt.find('T');
  // Both hour digits are read below; an attempt too short for them counts as not due.
  if (t == std::string_view::npos || attempt.size() < t + 3) return false;
  const auto date = attempt.substr(0, t);
  const auto rest = attempt.substr(t + 1);
  const int hour = (rest[0] - '0') * 10 + (rest[1] - '0');
  const int earlier = hour >= kSameDayHours ? hour - kSameDayHours : 0;
  const std::string cut_off = fmt::format("{}T{:02}{}", date, earlier, rest.substr(2));
  return *zuletzt_gesendet < cut_off;
}

std::string write_usage_report(const UsageReport& report) {
  json::Writer out;
  out.begin_object();
  out.key("app");
  out.begin_object();
  out.key("variante");
  out.string(report.machine.variante);
  out.key("version");
  out.string(report.machine.version);
  out.end_object();
  out.key("fehler");
  out.begin_object();
  for (const auto& [code, count] : report.fehler) {
    out.key(code);
    out.number(count);
  }
  out.end_object();
  out.key("gesendet");
  out.string(report.gesendet);
  out.key("installation");
  out.string(report.installation);
  out.key("nutzung");
  out.begin_object();
  out.key("aktive_tage");
  out.number(report.nutzung.aktive_tage);
  out.key("diktate");
  out.number(report.nutzung.diktate);
  out.key("sprechdauer_ms");
  out.number(report.nutzung.sprechdauer_ms);
  out.key("tempo_wpm");
  out.put(report.nutzung.tempo_wpm);
  out.end_object();
  write_system(out, report.machine);
  out.end_object();
  return out.take();
}

asio::awaitable<void> telemetry_task(TelemetryTaskContext context) {
  co_await runtime::sleep_for(context.delay);
  // Read after the delay, so a change of the setting during the wait still counts.
  const bool sharing = context.app_state->settings.copy().privacy.share_usage_data;
  auto describe = context.describe_machine;
  // Runs on the blocking pool, so the detection does not hold up the executor of this task.
  auto machine = co_await runtime::run_blocking(std::move(describe));
  if (!sharing) co_return;
  const std::string attempt = utc_time_text(context.clock->wall_now());
  auto report = due_report(context, attempt);
  if (!report) co_return;
  report->machine = std::move(machine);
  http::Request request(http::Method::post, context.service.telemetry_address());
  request.with_json(write_usage_report(*report));
  request.timeout = kTelemetryTimeLimit;
  const auto answer = co_await telemetry::send_to_data_service(std::move(request));
  // No answer at all is logged at debug level, a refusal by the service as a warning; either way
  // the counts remain for a later report.
  if (!answer) {
    log::debug(kTelemetryUploadLogTarget, fmt::format("Nutzungsdaten nicht gesendet: {}", answer.error().text));
    co_return;
  }
  if (!answer->is_success()) {
    log::warn(kTelemetryUploadLogTarget,
              fmt::format("Nutzungsdaten abgewiesen: HTTP {}", http::status_text(answer->status)));
    co_return;
  }
  // Booked under the id that was sent: if it was deleted while the request ran, accept_upload
  // ignores the call.
  context.telemetry->accept_upload(report->installation, attempt, report->fehler);
  log::debug(kTelemetryUploadLogTarget, "Nutzungsdaten gesendet");
}

}  // namespace zarvo::telemetry
