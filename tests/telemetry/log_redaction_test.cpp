/*
 * Checks the three text steps of the redaction on plain strings, without files:
 * erkannten_text_entfernen drops whole records, werte_schwaerzen masks the values behind ziel= and
 * process=, and anfang_kuerzen shortens a text from the front. Most expectations are exact
 * outputs, so a change of wording or of a line break shows up here.
 */
#include "telemetry/log_redaction.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"

namespace zarvo::telemetry {
namespace {

TEST(ErkanntenTextEntfernen, DropsWholeRecordsFoundByTheirStartLine) {
  // A record starts with digits and a dash, as in "2025-", and runs to the next such line, blank
  // lines included. "2025 ", "202x-" and "20-5" start none, so their text stays. Line ends come
  // out as a plain line feed, with one added at the end if it was missing.
  const struct {
    std::string_view text;
    std::string_view kept;
    std::size_t removed;
  } cases[] = {
      {"2025-03-07 INFO Erkannter Text text=\"a\"\nweiter\n\n  noch\n2025-03-07 INFO Erkennung fertig\n",
       "2025-03-07 INFO Erkennung fertig\n", 1},
      {"2025-03-07 INFO x: Erkannter Text\r\n2025-03-08 ok\r\nrest", "2025-03-08 ok\nrest\n", 1},
      {"Vorspann\n2025-03-07 a\nErkannter Text in einer Folgezeile\n",
       "Vorspann\n2025-03-07 a\nErkannter Text in einer Folgezeile\n", 0},
      {"2025 Erkannter Text\n202x-Erkannter Text\n20-5 Erkannter Text\n",
       "2025 Erkannter Text\n202x-Erkannter Text\n20-5 Erkannter Text\n", 0},
      {"2025- Erkannter Text\n2026- Erkannter Text\nx\n", "", 2},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = erkannten_text_entfernen(c.text);
    EXPECT_EQ(result.text, c.kept);
    EXPECT_EQ(result.removed, c.removed);
  }
}

TEST(WerteSchwaerzen, MasksEveryValueWholly) {
  // A bare value ends at white space, a no-break space included; a quoted one at its closing
  // quote, or at the end of the text if there is none. An empty value is masked too, and
  // "process=" inside quotes goes with the value around it.
  const struct {
    std::string_view text;
    std::string_view masked;
  } cases[] = {
      {"ziel=kate.exe weiter", "ziel=<geschwärzt> weiter"},
      {"a ziel=\"Mein Programm\" b", "a ziel=<geschwärzt> b"},
      {"ziel=\"offen bis zum Ende\nnoch", "ziel=<geschwärzt>"},
      {"x process=", "x process=<geschwärzt>"},
      {"process=a\u00a0b ziel=c\td", "process=<geschwärzt>\u00a0b ziel=<geschwärzt>\td"},
      {"unziel=x", "unziel=<geschwärzt>"},
      {"ziel=\"a process=b\" process=c ziel=d process=e",
       "ziel=<geschwärzt> process=<geschwärzt> ziel=<geschwärzt> process=<geschwärzt>"},
      {"nichts hier", "nichts hier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(werte_schwaerzen(c.text), c.masked);
  }
}

// The log writer escapes quotes and backslashes inside a value, so an
// escaped quote must not end the masked value early and leave its rest.
TEST(WerteSchwaerzen, AnEscapedQuoteDoesNotEndTheValue) {
  const std::string line = "ziel=" + log::quote_value(R"(C:\Pfad\"geheim" name)") + " weiter";
  EXPECT_EQ(werte_schwaerzen(line), "ziel=<geschwärzt> weiter");
  // The two backslashes are one escaped backslash, so the quote after them does close the value
  // and "b" stays.
  EXPECT_EQ(werte_schwaerzen(R"(ziel="a\\" b)"), "ziel=<geschwärzt> b");
}

TEST(AnfangKuerzen, KeepsTheEndWithinTheLimit) {
  const std::string text = "erste Zeile\nzweite Zeile\ndritte Zeile\n";
  EXPECT_EQ(anfang_kuerzen(text, text.size()), text);
  const auto cut = anfang_kuerzen(text, 80);
  EXPECT_LE(cut.size(), 80u);
  // The limit leaves 10 bytes beside the note, which would begin inside the row of a's. Moving on
  // to "Ende" drops 100 letters and a line break, hence 101.
  const std::string note = "[Anfang gekürzt: 101 Bytes weggelassen, das Ende ist vollständig]\n";
  const auto long_line = std::string(100, 'a') + "\nEnde\n";
  EXPECT_EQ(anfang_kuerzen(long_line, note.size() + 10), note + "Ende\n") << "the cut moves behind the next line break";
  EXPECT_EQ(anfang_kuerzen(text, 10), "tte Zeile\n") << "no room for a note: only the end";
}

TEST(AnfangKuerzen, NeverCutsInsideACharacter) {
  // Nine characters of two bytes, 18 in all: a limit of 5 may give at most 4 bytes. Each limit is
  // below the full length, so every round has to cut.
  const std::string text = "äöüäöüäöü";
  for (std::size_t limit = 0; limit < text.size(); ++limit) {
    const auto cut = anfang_kuerzen(text, limit);
    EXPECT_LE(cut.size(), limit);
    EXPECT_TRUE(text.ends_with(cut));
    EXPECT_EQ(cut.size() % 2, 0u) << "whole two-byte characters only";
  }
}

}  // namespace
}  // namespace zarvo::telemetry
