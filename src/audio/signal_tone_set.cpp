#include "audio/signal_tone_set.hpp"

#include <array>

namespace zarvo::audio {
namespace {

constexpr std::array<std::string_view, kSignalToneSetCount> kSetNames{"plain", "bell", "wood", "glide", "chord"};

}  // namespace

std::string_view signal_tone_set_name(SignalToneSet set) { return kSetNames[static_cast<std::size_t>(set)]; }

std::optional<SignalToneSet> parse_signal_tone_set(std::string_view word) {
  for (std::size_t i = 0; i < kSetNames.size(); ++i)
    if (kSetNames[i] == word) return static_cast<SignalToneSet>(i);
  return std::nullopt;
}

std::string_view signal_tone_kind_name(SignalToneKind kind) {
  return kind == SignalToneKind::start ? "start" : "stopp";
}

}  // namespace zarvo::audio
