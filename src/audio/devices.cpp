/*
 * Lists the input devices and turns the list into JSON. The default device is asked for separately
 * and matched by name, and devices that cannot be described in full are left out.
 */
#include "audio/devices.hpp"

#include <optional>

#include "base/json_writer.hpp"

#include "base/log.hpp"

namespace zarvo::audio {
namespace {

// No default device and an unreadable name both give nullopt; the listing then goes on without a
// default.
std::optional<std::string> default_device_name(platform::AudioHost& host) {
  auto device = host.default_input_device();
  if (!device) return std::nullopt;
  auto name = device->name();
  if (!name) return std::nullopt;
  return *name;
}

}  // namespace

Result<std::vector<AudioDevice>> get_audio_devices(platform::AudioHost& host) {
  const auto default_name = default_device_name(host);
  auto devices = host.input_devices();
  if (!devices) return fail(AppError(ErrorKind::audio, "Geräte nicht abfragbar: " + devices.error().text));

  std::vector<AudioDevice> listed;
  for (const auto& device : *devices) {
    auto name = device->name();
    if (!name) {
      log::debug(kDevicesLogTarget, "Gerät ohne lesbaren Namen übersprungen");
      continue;
    }
    auto config = device->default_input_config();
    if (!config) {
      log::debug(kDevicesLogTarget, "Gerät ohne lesbares Format übersprungen", {{"device", log::Identifying{*name}}});
      continue;
    }
    // An empty optional equals no string, so without a known default every entry gets false.
    // Devices sharing the default's name are all marked.
    listed.push_back({*name, default_name == *name, config->sample_rate, config->channels});
  }
  // Also reached when the host offered devices but each was skipped; success therefore means at
  // least one entry.
  if (listed.empty()) return fail(AppError(ErrorKind::no_input_device));
  log::debug(kDevicesLogTarget, "Aufnahmegeräte gefunden", {{"count", listed.size()}});
  return listed;
}

std::string audio_devices_json(const std::vector<AudioDevice>& devices) {
  json::Writer out;
  out.begin_array();
  for (const auto& device : devices) {
    out.begin_object();
    out.member("name", device.name);
    out.member("isDefault", device.is_default);
    out.member("sampleRate", device.sample_rate);
    out.member("channels", device.channels);
    out.end_object();
  }
  out.end_array();
  return out.take();
}

}  // namespace zarvo::audio
