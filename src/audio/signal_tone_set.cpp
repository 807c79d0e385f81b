/*
 * Turns tone sets into their settings words and back through one table; the position in it is the
 * enum's value, so the order of both must agree.
 */
#include "audio/signal_tone_set.hpp"

#include "core/config/settings_fields.hpp"

namespace zarvo::audio {
namespace {

constexpr auto& kSetWords = core::EnumWords<SignalToneSet>::words;

}  // namespace

std::string_view signal_tone_set_name(SignalToneSet set) { return kSetWords[static_cast<std::size_t>(set)]; }

std::optional<SignalToneSet> parse_signal_tone_set(std::string_view word) {
  for (std::size_t i = 0; i < kSetWords.size(); ++i)
    if (kSetWords[i] == word) return static_cast<SignalToneSet>(i);
  return std::nullopt;
}

std::string_view signal_tone_kind_name(SignalToneKind kind) {
  // Every value other than start reads as "stopp".
  return kind == SignalToneKind::start ? "start" : "stopp";
}

}  // namespace zarvo::audio
