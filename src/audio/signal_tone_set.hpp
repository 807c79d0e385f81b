#pragma once
// Which signal tones play: five sets, each with a start and a stop clip.
// The words are those of the settings file and of the log lines.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zarvo::audio {

enum class SignalToneSet : std::uint8_t { plain, bell, wood, glide, chord };
enum class SignalToneKind : std::uint8_t { start, stopp };

inline constexpr std::size_t kSignalToneSetCount = 5;

std::string_view signal_tone_set_name(SignalToneSet set);
std::optional<SignalToneSet> parse_signal_tone_set(std::string_view word);
std::string_view signal_tone_kind_name(SignalToneKind kind);

}  // namespace zarvo::audio
