#pragma once
// The two destinations of the program's log: the console (standard error,
// written at once under its own lock) and the daily file (handed to the log
// writer thread, so the logging thread never writes the file itself).

#include <cstdio>
#include <memory>
#include <mutex>

#include "base/background_log_writer.hpp"
#include "base/log.hpp"
#include "base/log_filter.hpp"

namespace zarvo::log {

class FilteredLayer : public Layer {
 public:
  explicit FilteredLayer(LogFilter filter) : filter_(std::move(filter)) {}
  bool enabled(Level level, std::string_view target) const override { return filter_.enabled(level, target); }
  bool may_enable(Level level) const override {
    return static_cast<int>(level) >= static_cast<int>(filter_.most_verbose());
  }

 private:
  LogFilter filter_;
};

class ConsoleLayer final : public FilteredLayer {
 public:
  explicit ConsoleLayer(LogFilter filter, std::FILE* out = stderr) : FilteredLayer(std::move(filter)), out_(out) {}
  void write(const Record& record, const std::string& line) override;

 private:
  std::mutex mutex_;
  std::FILE* out_;
};

class FileLayer final : public FilteredLayer {
 public:
  FileLayer(LogFilter filter, std::shared_ptr<BackgroundLogWriter> writer)
      : FilteredLayer(std::move(filter)), writer_(std::move(writer)) {}
  void write(const Record& record, const std::string& line) override;

 private:
  std::shared_ptr<BackgroundLogWriter> writer_;
};

}  // namespace zarvo::log
