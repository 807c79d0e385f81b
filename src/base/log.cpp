/*
 * Turns a log call into a record, gives it to the captures and lets the layers write it as a text
 * line. A call first compares its level with one atomic threshold, then takes the registry's
 * shared lock and asks the filters about its target. The registry holds layers and captures;
 * changing either needs the exclusive lock and a following update_threshold, or the early check
 * would go on using the old limit.
 */
#include "base/log.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <shared_mutex>

#include <fmt/format.h>
#include "base/identifying.hpp"
#include "base/utc_text.hpp"

namespace zarvo::log {
namespace {

struct Registry {
  // Held shared while an event is delivered and exclusively while the lists change, so a layer's
  // write must not install layers or create or destroy a LogCapture.
  std::shared_mutex mutex;
  std::vector<std::shared_ptr<Layer>> layers;
  bool installed = false;
  // Not owned: a capture adds itself when constructed and removes itself when destroyed.
  std::vector<LogCapture*> captures;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// The least severe level that any layer or capture may take; a less severe
// event returns after one atomic load. Recomputed under the registry's
// write lock whenever layers or captures change.
constexpr int kNothing = static_cast<int>(Level::error) + 1;
// Starts at 5, one past error, so every event is dropped until a layer or capture lowers it.
std::atomic<int> g_threshold{kNothing};

void update_threshold(const Registry& reg) {
  int threshold = kNothing;
  if (!reg.captures.empty()) threshold = static_cast<int>(Level::trace);
  // Setting the threshold also ends the loop. If info (2) is the first level a layer may take, the
  // threshold becomes 2 and the next check, 3 < 2, stops. With a capture it is already 0 and no
  // layer is asked.
  for (int level = static_cast<int>(Level::trace); level < threshold; ++level) {
    const bool wanted = std::any_of(reg.layers.begin(), reg.layers.end(),
                                    [&](const auto& layer) { return layer->may_enable(static_cast<Level>(level)); });
    if (wanted) threshold = level;
  }
  g_threshold.store(threshold, std::memory_order_relaxed);
}

bool wanted(const Registry& reg, Level level, std::string_view target) {
  // One capture is enough to want any event, whatever the layers' filters say.
  return !reg.captures.empty() || std::any_of(reg.layers.begin(), reg.layers.end(),
                                              [&](const auto& layer) { return layer->enabled(level, target); });
}

bool below_threshold(Level level) { return static_cast<int>(level) < g_threshold.load(std::memory_order_relaxed); }

std::string float_text(double value) {
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return ec == std::errc{} ? std::string(buffer.data(), end) : std::string("NaN");
}

// Kept apart from the double overload so that 0.1f gives "0.1"; widened to double it would give
// "0.10000000149011612".
std::string float_text(float value) {
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return ec == std::errc{} ? std::string(buffer.data(), end) : std::string("NaN");
}

}  // namespace

Field::Field(std::string_view field_name, Identifying text)
    : name(field_name), value(without_identifying_marks(text.text)), written(identifying(text.text)) {}

Field::Field(std::string_view field_name, const AppError& error) : name(field_name), value(error.message()) {
  // Left unset when both texts are equal, so format_line falls back to value.
  if (auto logged = error.log_text(); logged != value) written = std::move(logged);
}

Field::Field(std::string_view field_name, double number) : name(field_name), value(float_text(number)), quoted(false) {}
Field::Field(std::string_view field_name, float number) : name(field_name), value(float_text(number)), quoted(false) {}

std::string_view level_name(Level level) {
  // Indexed by the number of the level, so the order must follow the Level enum.
  static constexpr std::array<std::string_view, 5> kNames{"TRACE", "DEBUG", "INFO", "WARN", "ERROR"};
  return kNames[static_cast<std::size_t>(level)];
}

const Field* Record::field(std::string_view name) const {
  // With duplicate names the first field is returned. The pointer leads into the record's own
  // vector and lasts no longer than that element.
  auto it = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == name; });
  return it == fields.end() ? nullptr : &*it;
}

std::string quote_value(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out.push_back('"');
  for (char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      // Line breaks become two visible characters, so a quoted value cannot spread over several
      // log lines.
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string format_line(const Record& record) {
  // Rounding down keeps the fraction from going negative: 0.25 s before the epoch gives second -1
  // and 750000 microseconds.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(record.time);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(record.time - seconds).count();
  std::string line = fmt::format("{}.{:06}Z {:>5} {}: {}", utc_date_time_text(seconds), micros,
                                 level_name(record.level), record.target, record.message);
  for (const auto& field : record.fields) {
    line += ' ';
    line += field.name;
    line += '=';
    const auto& text = field.written ? *field.written : field.value;
    line += field.quoted ? quote_value(text) : text;
  }
  return line;
}

bool install_layers(std::vector<std::shared_ptr<Layer>> layers) {
  auto& reg = registry();
  std::unique_lock lock(reg.mutex);
  // An empty list counts as installed too, so it uses up the one call that takes effect.
  if (reg.installed) return false;
  reg.layers = std::move(layers);
  reg.installed = true;
  update_threshold(reg);
  return true;
}

// The fields of a log call are built before write can refuse it; asking here first lets a caller
// skip costly ones.
bool enabled(Level level, std::string_view target) {
  if (below_threshold(level)) return false;
  auto& reg = registry();
  std::shared_lock lock(reg.mutex);
  return wanted(reg, level, target);
}

void write(Level level, std::string_view target, std::string_view message, std::initializer_list<Field> fields) {
  if (below_threshold(level)) return;
  auto& reg = registry();
  std::shared_lock lock(reg.mutex);
  // The threshold knows only levels, so the target is checked here, before the strings and fields
  // are copied.
  if (!wanted(reg, level, target)) return;
  Record record{std::chrono::system_clock::now(), level, std::string(target), std::string(message),
                std::vector<Field>(fields)};
  for (auto* capture : reg.captures) capture->add(record);
  std::string line;
  for (const auto& layer : reg.layers) {
    if (!layer->enabled(level, target)) continue;
    // Formatted for the first layer that takes the event and reused for the others; an event seen
    // only by captures is never formatted here.
    if (line.empty()) line = format_line(record);
    layer->write(record, line);
  }
}

LogCapture::LogCapture() {
  auto& reg = registry();
  std::unique_lock lock(reg.mutex);
  reg.captures.push_back(this);
  update_threshold(reg);
}

LogCapture::~LogCapture() {
  auto& reg = registry();
  // Waits for running write calls to release their shared lock, so none can still call add on this
  // object once it is gone.
  std::unique_lock lock(reg.mutex);
  std::erase(reg.captures, this);
  update_threshold(reg);
}

void LogCapture::add(const Record& record) {
  // Needed besides the registry's lock, which several logging threads can hold at the same time.
  std::lock_guard lock(mutex_);
  records_.push_back(record);
}

std::vector<Record> LogCapture::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<Record> LogCapture::with_message(std::string_view message, std::string_view target) const {
  std::lock_guard lock(mutex_);
  std::vector<Record> out;
  for (const auto& r : records_)
    if (r.message == message && (target.empty() || r.target == target)) out.push_back(r);
  return out;
}

std::string LogCapture::text() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& r : records_) {
    out += format_line(r);
    out += '\n';
  }
  return out;
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace zarvo::log
