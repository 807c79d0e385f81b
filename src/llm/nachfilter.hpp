#pragma once
// The answer filter: decides whether a model's answer may replace the text.
// Thinking aloud, wrapping quotes, assistant preambles, code and answers far
// longer or shorter than the input all keep the raw text.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "core/config/settings.hpp"
#include "llm/auftrag.hpp"
#include "llm/post_processor.hpp"

namespace zarvo::llm {

// The timing of one provider call.
struct Zeitnahme {
  std::chrono::steady_clock::time_point start;
  std::chrono::milliseconds zeitlimit{0};
  std::optional<std::chrono::steady_clock::duration> angenommen_nach{};
  std::optional<std::string> weg{};
};

struct FilterEingang {
  Auftrag auftrag = Auftrag::Korrektur;
  // What the answer is measured against: the user text, for Bearbeiten the
  // selected text.
  std::string_view eingabe{};
  std::string rohtext{};
  // The provider as the log names it: "Gemini", "OpenRouter", ...
  std::string_view wer{};
};

Nachbearbeitung nachfilter(Result<std::string> antwort, FilterEingang eingang, const core::Settings& einstellungen,
                           const Zeitnahme& zeitnahme);

// The filtered answer, or none when it must not be used.
std::optional<std::string> antwort_filtern(std::string antwort, Auftrag auftrag, std::string_view eingabe);

// Whether the answer's first two significant words start like the input's
// (fillers at the input's start skipped), so an opening such as "Gerne" is
// the speaker's own word.
bool antwort_beginnt_wie_eingabe(std::string_view eingabe, std::string_view antwort);

// Letters and digits kept at both ends, then fully lower-cased.
std::string wort_normalisieren(std::string_view wort);

}  // namespace zarvo::llm
