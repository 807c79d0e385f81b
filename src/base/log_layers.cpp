/*
 * The console writes line and newline under one lock, so lines from different threads stay whole;
 * the file layer passes its line to the writer.
 */
#include "base/log_layers.hpp"

namespace zarvo::log {

void ConsoleLayer::write(const Record&, const std::string& line) {
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
}

void FileLayer::write(const Record&, const std::string& line) { writer_->push(line); }

}  // namespace zarvo::log
