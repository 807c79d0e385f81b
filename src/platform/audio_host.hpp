#pragma once
// The audio device library as the program sees it: input and output devices,
// their default configurations, and streams that call back once per block of
// interleaved samples on a thread of their own. Dropping a stream stops it and
// waits until no callback runs any more.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zarvo::platform {

enum class SampleFormat : std::uint8_t {
  i8,
  i16,
  i24,
  i32,
  i64,
  u8,
  u16,
  u24,
  u32,
  u64,
  f32,
  f64,
  dsd_u8,
  dsd_u16,
  dsd_u32,
};

// Lower case as the library names the format: "i16", "f32", "dsdu8".
std::string_view sample_format_name(SampleFormat format);
// Upper case: "I16", "F32".
std::string sample_format_upper_name(SampleFormat format);

struct StreamConfig {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  SampleFormat format = SampleFormat::f32;
};

// A failed query of the library, with its own text.
struct DeviceError {
  std::string text;
};

enum class BuildErrorKind : std::uint8_t { device_busy, device_not_available, permission_denied, other };

struct BuildStreamError {
  BuildErrorKind kind = BuildErrorKind::other;
  std::string text;
};

// Kinds of errors a running stream reports, in the library's order.
enum class StreamErrorKind : std::uint8_t {
  DeviceBusy,
  DeviceChanged,
  DeviceNotAvailable,
  HostUnavailable,
  InvalidInput,
  PermissionDenied,
  RealtimeDenied,
  ResourceExhausted,
  StreamInvalidated,
  UnsupportedConfig,
  UnsupportedOperation,
  Xrun,
  BackendError,
  Other,
};

std::string_view stream_error_kind_name(StreamErrorKind kind);

struct StreamError {
  StreamErrorKind kind = StreamErrorKind::Other;
  std::optional<std::string> text;

  // Its own text, or the kind's description when it has none.
  std::string message() const;
};

// One data callback per accepted sample format; the stream's format must
// match the callback's sample type.
using InputCallback =
    std::variant<std::function<void(std::span<const std::int16_t>)>,
                 std::function<void(std::span<const std::uint16_t>)>, std::function<void(std::span<const float>)>>;
using OutputCallback =
    std::variant<std::function<void(std::span<std::int16_t>)>, std::function<void(std::span<std::uint16_t>)>,
                 std::function<void(std::span<float>)>>;
using ErrorCallback = std::function<void(const StreamError&)>;

class AudioStream {
 public:
  virtual ~AudioStream() = default;
  virtual std::expected<void, DeviceError> play() = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual std::expected<std::string, DeviceError> name() const = 0;
  // Fails also for a device that has no data flow in that direction.
  virtual std::expected<StreamConfig, DeviceError> default_input_config() const = 0;
  virtual std::expected<StreamConfig, DeviceError> default_output_config() const = 0;

  // Built paused; play() starts it.
  virtual std::expected<std::unique_ptr<AudioStream>, BuildStreamError> build_input_stream(const StreamConfig& config,
                                                                                           InputCallback on_data,
                                                                                           ErrorCallback on_error) = 0;
  virtual std::expected<std::unique_ptr<AudioStream>, BuildStreamError> build_output_stream(const StreamConfig& config,
                                                                                            OutputCallback on_data,
                                                                                            ErrorCallback on_error) = 0;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // Devices whose data flow is capture, in the library's order.
  virtual std::expected<std::vector<std::shared_ptr<AudioDevice>>, DeviceError> input_devices() = 0;
  // Null when the system has none.
  virtual std::shared_ptr<AudioDevice> default_input_device() = 0;
  virtual std::shared_ptr<AudioDevice> default_output_device() = 0;
};

// The system's sound server, shared by the whole process.
AudioHost& system_audio_host();

}  // namespace zarvo::platform
