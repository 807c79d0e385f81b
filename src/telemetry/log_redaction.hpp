#pragma once
// What leaves the machine of a log file: no records with recognised text,
// no names of the programs dictated into, and at most a given size, cut
// from the front so the newest lines stay.

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvo::telemetry {

inline constexpr std::string_view kRecognisedTextMarker = "Erkannter Text";
inline constexpr std::string_view kMasked = "<geschwärzt>";

struct RemovedRecords {
  std::string text;  // "\n" line ends only
  std::size_t removed = 0;
};

// Drops every record (its start line and its continuation lines) whose
// start line holds "Erkannter Text". A record starts with a line whose
// first four bytes are digits and whose fifth is "-".
RemovedRecords erkannten_text_entfernen(std::string_view text);

// Replaces every identifying value the log marked (base/identifying),
// whatever message or field holds it, by "<geschwärzt>"; so too every value
// of a field that names a program or window ("ziel=", "process=", "jetzt=",
// "klasse=", ...) and the two names inside the changed-target message,
// which files written before the marks existed hold unmarked. A
// quoted value runs to its closing quote; a backslash inside it escapes the
// next character, as the log writer writes quotes and backslashes, so no
// part of an escaped value stays behind.
std::string werte_schwaerzen(std::string_view text);

// Every mention of the user's home folder (not of a longer name that begins
// like it), as paths below it are logged, replaced by "<geschwärzt>".
std::string home_folder_masked(std::string_view text, std::string_view home);

// The text itself when it fits `limit` bytes; else its end behind the note
// "[Anfang gekürzt: N Bytes weggelassen, das Ende ist vollständig]", at most
// `limit` bytes in all and never cut inside a character.
std::string anfang_kuerzen(std::string text, std::size_t limit);

}  // namespace zarvo::telemetry
