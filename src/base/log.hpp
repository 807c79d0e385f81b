#pragma once
// The logging facade: events with a level, a target (the module path under
// zarvo_voice_lib), a German message and named fields. Layers installed at
// start-up decide what is written where; tests capture events with LogCapture.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/error.hpp"
#include "base/log_targets.hpp"

namespace zarvo::log {

enum class Level : std::uint8_t { trace, debug, info, warn, error };

std::string_view level_name(Level level);  // "TRACE" .. "ERROR"

// A value that names the user or what they work with (base/identifying):
// written between the marks the support bundle masks.
struct Identifying {
  std::string_view text;
};

// One named field. Texts are written quoted (with \" and \\ escaped, so a
// quote inside a value can never end it); numbers and truth values bare.
struct Field {
  std::string name;
  std::string value;  // as the user reads it
  bool quoted = true;
  // What the log line holds when it differs from `value`: the value with its
  // identifying parts marked.
  std::optional<std::string> written;

  Field(std::string_view field_name, std::string_view text) : name(field_name), value(text) {}
  Field(std::string_view field_name, const char* text) : name(field_name), value(text) {}
  Field(std::string_view field_name, const std::string& text) : name(field_name), value(text) {}
  Field(std::string_view field_name, const std::filesystem::path& path) : name(field_name), value(path.string()) {}
  Field(std::string_view field_name, Identifying text);
  // The error's message, its identifying data marked in the line.
  Field(std::string_view field_name, const AppError& error);
  Field(std::string_view field_name, bool flag) : name(field_name), value(flag ? "true" : "false"), quoted(false) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) Field(std::string_view field_name, T number)
      : name(field_name), value(std::to_string(number)), quoted(false) {}
  Field(std::string_view field_name, double number);
  Field(std::string_view field_name, float number);
};

struct Record {
  std::chrono::system_clock::time_point time;
  Level level;
  std::string target;
  std::string message;
  std::vector<Field> fields;

  // The value of a field, or nullptr.
  const Field* field(std::string_view name) const;
};

// "2025-03-07T10:00:00.123456Z  INFO target: message a=1 b=\"x\"": UTC time
// stamp, level, target, message, fields; no colours, threads or sources.
std::string format_line(const Record& record);
std::string quote_value(std::string_view value);

// A destination with its own filter.
class Layer {
 public:
  virtual ~Layer() = default;
  virtual bool enabled(Level level, std::string_view target) const = 0;
  virtual void write(const Record& record, const std::string& line) = 0;
  // False when no target at all gets this level through; lets a disabled
  // event return before its target is looked at.
  virtual bool may_enable(Level) const { return true; }
};

// Installs the process-wide layers once; a second call is ignored and
// returns false.
bool install_layers(std::vector<std::shared_ptr<Layer>> layers);

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message, std::initializer_list<Field> fields);

inline void trace(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  write(Level::trace, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  write(Level::debug, target, message, fields);
}
inline void info(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  write(Level::info, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  write(Level::warn, target, message, fields);
}
inline void error(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  write(Level::error, target, message, fields);
}

// Records every event of every level while it lives (tests). Captures may
// nest; each sees the events logged during its own lifetime.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Record> records() const;
  // Records with this message (and, when given, this target).
  std::vector<Record> with_message(std::string_view message, std::string_view target = {}) const;
  // Every formatted line, joined by newlines.
  std::string text() const;
  void clear();

  void add(const Record& record);

 private:
  mutable std::mutex mutex_;
  std::vector<Record> records_;
};

}  // namespace zarvo::log
