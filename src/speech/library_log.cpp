/*
 * Gives whisper.cpp and ggml one shared callback that cuts trailing line ends and writes the text
 * to the program's log at a matching level.
 */
#include "speech/library_log.hpp"

#include <mutex>
#include <string_view>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "speech/whisper_api.hpp"

namespace zarvo::speech {
namespace {

log::Level level_of(ggml_log_level level) {
  switch (level) {
    case GGML_LOG_LEVEL_NONE:
    // A continuation carries no severity of its own, so it goes to the lowest level.
    case GGML_LOG_LEVEL_CONT: return log::Level::trace;
    case GGML_LOG_LEVEL_DEBUG: return log::Level::debug;
    case GGML_LOG_LEVEL_INFO: return log::Level::info;
    case GGML_LOG_LEVEL_ERROR: return log::Level::error;
    // Warnings share the return below with values the enum does not name, so an unknown level
    // still shows up.
    case GGML_LOG_LEVEL_WARN: break;
  }
  return log::Level::warn;
}

void forward(ggml_log_level level, const char* text, void*) {
  if (text == nullptr) return;
  std::string_view line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) return;
  log::write(level_of(level), kWhisperLibraryLogTarget, line, {});
}

}  // namespace

void route_library_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    // whisper_log_set replaces ggml's logger too, so ggml's comes second.
    whisper_log_set(forward, nullptr);
    ggml_log_set(forward, nullptr);
  });
}

}  // namespace zarvo::speech
