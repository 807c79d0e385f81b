/*
 * Builds the request lines for an add-on and sorts the lines that come back. Nothing is remembered
 * between calls: the caller picks the number for request_line and passes the same one to
 * read_reply_line. That function first tells text that is no JSON from JSON that is not the
 * awaited reply, and only then reads the reply as a success or a refusal.
 */
#include "addons/line_protocol.hpp"

#include "addons/addon_manifest.hpp"
#include "base/identifying.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/text.hpp"

namespace zarvo::addons {
namespace {

// A mode that is blank or no string counts as absent, and " edit " becomes "edit". The view is
// copied whatever its JSON type, except null.
AddonReply reply_of(const nlohmann::json& reply) {
  AddonReply result;
  if (const auto mode = reply.find("mode"); mode != reply.end() && mode->is_string()) {
    const auto trimmed = text::trim(mode->get_ref<const std::string&>());
    if (!trimmed.empty()) result.mode = std::string(trimmed);
  }
  if (const auto view = reply.find("view"); view != reply.end() && !view->is_null()) result.view = *view;
  return result;
}

Result<AddonReply> refusal_of(const nlohmann::json& reply) {
  const auto error = reply.find("error");
  if (error != reply.end() && error->is_string()) {
    return fail(addon_error("Das Add-on meldet: " + identifying(error->get<std::string>())));
  }
  return fail(addon_error("Das Add-on meldet: ohne Angabe eines Grundes"));
}

}  // namespace

std::string request_line(std::uint64_t id, std::string_view event, const nlohmann::json& settings,
                         const nlohmann::json* payload) {
  auto request = payload != nullptr && payload->is_object() ? *payload : nlohmann::json::object();
  // Set after the payload was copied, so payload members named id, event or settings are
  // overwritten.
  request["id"] = id;
  request["event"] = event;
  request["settings"] = settings;
  if (event == kInitEvent) {
    request["formatVersion"] = kAddonFormatVersion;
    request["app"] = kAppName;
    request["appVersion"] = kAppVersion;
  }
  return json::compact_text(request) + "\n";
}

std::string shutdown_line(std::uint64_t next_id) {
  json::Writer writer;
  writer.begin_object();
  writer.member("event", "shutdown");
  writer.member("id", next_id);
  writer.end_object();
  return writer.take() + "\n";
}

ReplyLine read_reply_line(std::string_view line, std::uint64_t id) {
  auto reader = json::Reader::from_text(text::trim(line));
  nlohmann::json value;
  if (!reader.read_value(value) || !reader.finish()) return NotJson{};
  if (!value.is_object()) return OtherJson{};
  const auto number = value.find("id");
  // Checked before "ok", so the refusal of another request is not taken for this one; the string
  // "7" does not match 7.
  if (number == value.end() || !number->is_number_unsigned() || number->get<std::uint64_t>() != id) {
    return OtherJson{};
  }
  const auto ok = value.find("ok");
  // A missing or non-boolean "ok" counts as a refusal.
  if (ok == value.end() || !ok->is_boolean() || !ok->get<bool>()) return refusal_of(value);
  return reply_of(value);
}

}  // namespace zarvo::addons
