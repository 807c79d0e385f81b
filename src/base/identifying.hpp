#pragma once
// Values that name the user or what they work with: programs and windows,
// window titles, devices, the Discord account, what add-ons and command-line
// tools print. Where such a value is logged it is written between two marks
// (the Unicode isolates FSI and PDI, which the value itself never holds), so
// that whatever message or field carries it, the support bundle finds and
// masks it without knowing the message. Texts the user sees lose the marks.

#include <string>
#include <string_view>

namespace zarvo {

inline constexpr std::string_view kIdentifyingOpening = "\u2068";
inline constexpr std::string_view kIdentifyingClosing = "\u2069";

// The value between the marks; marks inside the value are dropped, so no
// value can end its own span early.
std::string identifying(std::string_view value);

// The text without any mark, as the user reads it.
std::string without_identifying_marks(std::string_view text);

// Every marked span, marks included, replaced by `mask`; an opening mark
// without a closing one on its line masks to the end of that line (a
// written value never spans lines: the log writer escapes line breaks).
std::string identifying_masked(std::string_view text, std::string_view mask);

}  // namespace zarvo
