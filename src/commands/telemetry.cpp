/*
 * Shows, starts and ends this installation's telemetry through the shared TelemetryState, which
 * holds the id and the time of the last report. A deletion copies the id, asks the service to
 * delete the data under it and forgets it locally only after a success status, so a failed attempt
 * can be repeated with the same id.
 */
#include "commands/telemetry.hpp"

#include <fmt/format.h>

#include "base/http/status_text.hpp"
#include "base/json_writer.hpp"
#include "base/url_encoding.hpp"

namespace zarvo::commands {
std::string get_telemetry_info(const telemetry::TelemetryState& state, const telemetry::DataService& service) {
  json::Writer out;
  out.begin_object();
  out.key("installation");
  out.put(state.clone_kennung());
  out.key("lastSent");
  out.put(state.zuletzt_gesendet());
  out.key("endpoint");
  out.string(service.telemetry_address());
  out.end_object();
  return out.take();
}

std::string start_telemetry(telemetry::TelemetryState& state) {
  json::Writer out;
  out.put(state.start_telemetry());
  return out.take();
}

asio::awaitable<std::expected<void, std::string>> delete_telemetry_data(
    std::shared_ptr<telemetry::TelemetryState> state, telemetry::DataService service) {
  const auto kennung = state->clone_kennung();
  // Without an id there is nothing to name to the service, so this counts as success and no
  // request goes out.
  if (!kennung) co_return std::expected<void, std::string>{};
  http::Request request(http::Method::delete_, service.telemetry_address() + "/" + percent_encode(*kennung));
  request.timeout = kDeletionTimeLimit;
  const auto answer = co_await telemetry::send_to_data_service(std::move(request));
  if (!answer) co_return std::unexpected(fmt::format("Der Server ist nicht erreichbar: {}", answer.error().text));
  if (!answer->is_success()) {
    co_return std::unexpected(
        fmt::format("Der Server hat die Löschung abgelehnt: HTTP {}", http::status_text(answer->status)));
  }
  // Passes the id the request was made for, since the state may have changed while the answer was
  // awaited.
  state->forget(*kennung);
  co_return std::expected<void, std::string>{};
}

}  // namespace zarvo::commands
