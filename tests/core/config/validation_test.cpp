/*
 * Checks validate_settings by altering default settings and comparing the verdict. Each table row
 * holds an alteration and the reason expected; the loop applies it to fresh defaults, validates
 * them and compares the error's kind and its full message. Many rows sit on a limit or just beyond
 * it, so a shifted bound is noticed. Two small text helpers get a test of their own.
 */
#include "core/config/validation.hpp"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace zarvo::core {
namespace {

// A named alteration of the default settings together with the verdict expected for it.
struct ValidationCase {
  // Appears only in failure output; no check depends on it.
  std::string_view name;
  // Changes the settings in place. Apart from the fault under test it has to leave them valid,
  // because the validator names a single reason and might name another one first.
  std::function<void(Settings&)> change;
  // Empty: passes; otherwise the reason inside the config_invalid message.
  std::string_view reason;
};

// At namespace scope, so the lambdas in the table can use it without a capture.
const float kInf = std::numeric_limits<float>::infinity();

// Limits include their ends: 200 and 5000 ms pass, 199 and 5001 do not. A gain of -0.0f passes
// because it compares equal to 0.0. NaN must be refused although each ordered comparison with it
// is false, so a check written as "below 0 or above 4" would let it through. 4.0000005f is the
// next float above 4.0, where neighbours lie about 0.00000048 apart, and the message prints enough
// digits to tell it from the limit.
TEST(ValidateSettings, BoundariesInTableOrder) {
  // The text rows show what is trimmed before a check. The name with 38 x and two ä passes,
  // because the outer blanks do not count and the limit is 40 characters, not bytes, of which
  // there are 42. A line feed at the very end of a name is still refused. Trailing slashes do not
  // hide the endpoint in /chat/completions//. A blank prompt or address passes, but a blank
  // dictation or Discord combination is an error.
  const ValidationCase cases[] = {
      {"defaults", [](Settings&) {}, ""},
      {"gain 4.0", [](Settings& s) { s.audio.input_gain = 4.0f; }, ""},
      {"gain above 4", [](Settings& s) { s.audio.input_gain = 4.0000005f; },
       "Eingangsverstärkung muss zwischen 0.0 und 4.0 liegen (war 4.0000005)"},
      {"gain -0", [](Settings& s) { s.audio.input_gain = -0.0f; }, ""},
      {"gain -0.5", [](Settings& s) { s.audio.input_gain = -0.5f; },
       "Eingangsverstärkung muss zwischen 0.0 und 4.0 liegen (war -0.5)"},
      {"gain NaN", [](Settings& s) { s.audio.input_gain = std::nanf(""); },
       "Eingangsverstärkung muss zwischen 0.0 und 4.0 liegen (war NaN)"},
      {"gain inf", [](Settings& s) { s.audio.input_gain = kInf; },
       "Eingangsverstärkung muss zwischen 0.0 und 4.0 liegen (war inf)"},
      {"sensitivity -inf", [](Settings& s) { s.audio.vad_sensitivity = -kInf; },
       "VAD-Empfindlichkeit muss zwischen 0.0 und 1.0 liegen (war -inf)"},
      {"silence 200", [](Settings& s) { s.audio.vad_silence_ms = 200; }, ""},
      {"silence 5000", [](Settings& s) { s.audio.vad_silence_ms = 5000; }, ""},
      {"silence 199", [](Settings& s) { s.audio.vad_silence_ms = 199; },
       "VAD-Stillepause muss zwischen 200 und 5000 ms liegen (war 199)"},
      {"silence 5001", [](Settings& s) { s.audio.vad_silence_ms = 5001; },
       "VAD-Stillepause muss zwischen 200 und 5000 ms liegen (war 5001)"},
      {"recording 5 and 600", [](Settings& s) { s.audio.max_recording_secs = 600; }, ""},
      {"recording 4", [](Settings& s) { s.audio.max_recording_secs = 4; },
       "Maximale Aufnahmedauer muss zwischen 5 und 600 Sekunden liegen (war 4)"},
      {"threads 0", [](Settings& s) { s.whisper.threads = 0; }, "Thread-Anzahl muss zwischen 1 und 128 liegen (war 0)"},
      {"threads 129", [](Settings& s) { s.whisper.threads = 129; },
       "Thread-Anzahl muss zwischen 1 und 128 liegen (war 129)"},
      {"idle 1440", [](Settings& s) { s.whisper.unload_after_idle_mins = 1440; }, ""},
      {"idle 1441", [](Settings& s) { s.whisper.unload_after_idle_mins = 1441; },
       "Die Leerlauffrist muss zwischen 1 und 1440 Minuten liegen (war 1441)"},
      {"dictation blank", [](Settings& s) { s.hotkey.dictation = "   "; },
       "Es muss eine Tastenkombination für das Diktat gesetzt sein."},
      {"toggle empty", [](Settings& s) { s.hotkey.toggle = ""; },
       "Die Umschalt-Kombination darf nicht leer sein. Zum Abschalten entfällt sie ganz."},
      {"toggle absent", [](Settings& s) { s.hotkey.toggle.reset(); }, ""},
      {"toggle equals dictation but case", [](Settings& s) { s.hotkey.toggle = "CTRL+win"; },
       "Diktat- und Umschalt-Kombination müssen sich unterscheiden."},
      // Differs by the space, and parses like the dictation combination.
      {"toggle with leading space", [](Settings& s) { s.hotkey.toggle = " Ctrl+Win"; }, ""},
      {"mute blank", [](Settings& s) { s.discord.mute_hotkey = " "; },
       "Die Discord-Kombination darf nicht leer sein. Zum Abschalten entfällt sie ganz."},
      {"unmute 2000", [](Settings& s) { s.discord.unmute_delay_ms = 2000; }, ""},
      {"unmute 2001", [](Settings& s) { s.discord.unmute_delay_ms = 2001; },
       "Der Nachlauf beim Lautstellen darf höchstens 2000 ms betragen (war 2001)"},
      {"mute equals dictation", [](Settings& s) { s.discord.mute_hotkey = "CTRL+WIN"; },
       "Die Discord-Kombination darf nicht die Diktattaste sein."},
      {"dictation does not parse", [](Settings& s) { s.hotkey.dictation = " Ctrl+Hyper "; },
       "Die Diktat-Kombination ist nicht lesbar: Die Tastenkombination „Ctrl+Hyper“ ist ungültig."},
      {"prompt blank", [](Settings& s) { s.hotkey.prompt = "  "; }, ""},
      {"prompt does not parse", [](Settings& s) { s.hotkey.prompt = "Ctrl+Ctrl"; },
       "Die Prompt-Kombination ist nicht lesbar: Die Tastenkombination „Ctrl+Ctrl“ ist ungültig."},
      {"mute does not parse", [](Settings& s) { s.discord.mute_hotkey = "F25"; },
       "Die Discord-Kombination ist nicht lesbar: Die Tastenkombination „F25“ ist ungültig."},
      {"timeout 500", [](Settings& s) { s.gemini.timeout_ms = 500; }, ""},
      {"timeout 30000", [](Settings& s) { s.gemini.timeout_ms = 30000; }, ""},
      {"timeout 30001", [](Settings& s) { s.gemini.timeout_ms = 30001; },
       "Gemini-Zeitlimit muss zwischen 500 und 30000 ms liegen (war 30001)"},
      {"scale 70", [](Settings& s) { s.appearance.bar_scale = 70; }, ""},
      {"scale 130", [](Settings& s) { s.appearance.bar_scale = 130; }, ""},
      {"scale 200", [](Settings& s) { s.appearance.bar_scale = 200; },
       "Grösse der Leiste muss zwischen 70 und 130 Prozent liegen (war 200)"},
      {"opacity 40", [](Settings& s) { s.appearance.bar_opacity = 40; }, ""},
      {"opacity 39", [](Settings& s) { s.appearance.bar_opacity = 39; },
       "Deckkraft der Leiste muss zwischen 40 und 100 Prozent liegen (war 39)"},
      {"name of 40 with spaces", [](Settings& s) { s.general.user_name = "  " + std::string(38, 'x') + "ää  "; }, ""},
      {"name of 41", [](Settings& s) { s.general.user_name = std::string(41, 'x'); },
       "Der Name darf höchstens 40 Zeichen haben (war 41)"},
      {"name with final line feed", [](Settings& s) { s.general.user_name = std::string(40, 'x') + "\n"; },
       "Der Name darf keinen Zeilenumbruch enthalten."},
      {"language auto", [](Settings& s) { s.whisper.language = "auto"; }, ""},
      {"language two digits", [](Settings& s) { s.whisper.language = "42"; }, ""},
      {"language ä", [](Settings& s) { s.whisper.language = "ä"; }, ""},
      {"language Auto", [](Settings& s) { s.whisper.language = "Auto"; },
       "Sprache muss „auto“ oder ein zweistelliger ISO-639-1-Code sein (war „Auto“)"},
      {"language deu", [](Settings& s) { s.whisper.language = "deu"; },
       "Sprache muss „auto“ oder ein zweistelliger ISO-639-1-Code sein (war „deu“)"},
      {"address blank", [](Settings& s) { s.gemini.openai_base_url = "  "; }, ""},
      {"address fine", [](Settings& s) { s.gemini.openai_base_url = " http://localhost:1234/v1/ "; }, ""},
      {"address without scheme", [](Settings& s) { s.gemini.openai_base_url = "localhost:1234/v1"; },
       "Die Adresse des eigenen Dienstes muss mit http:// oder https:// beginnen (war „localhost:1234/v1“)"},
      {"address scheme in capitals", [](Settings& s) { s.gemini.openai_base_url = "HTTPS://x"; },
       "Die Adresse des eigenen Dienstes muss mit http:// oder https:// beginnen (war „HTTPS://x“)"},
      {"address without host", [](Settings& s) { s.gemini.openai_base_url = "http://"; },
       "Die Adresse des eigenen Dienstes nennt keinen Rechner (war „http://“)"},
      {"address with endpoint", [](Settings& s) { s.gemini.openai_base_url = "https://x/v1/chat/completions//"; },
       "Bitte nur die Basisadresse eintragen, ohne „/chat/completions“ — etwa http://localhost:1234/v1"},
      {"first fault wins",
       [](Settings& s) {
         // Two faults at once, with the scale set first. The gain is still the one reported, so
         // the order of the validator's checks decides, not the order of the changes.
         s.appearance.bar_scale = 10;
         // A whole number is printed without a fraction, so 9.0f appears as 9 in the message.
         s.audio.input_gain = 9.0f;
       },
       "Eingangsverstärkung muss zwischen 0.0 und 4.0 liegen (war 9)"},
  };
  for (const auto& c : cases) {
    // Fresh defaults for each row, otherwise one bad value would stay and spoil the rows after it.
    // The first row shows that the defaults pass unchanged, so a reason found later stems from the
    // row's own change.
    Settings s = default_settings();
    c.change(s);
    const auto result = validate_settings(s);
    if (c.reason.empty()) {
      // gtest evaluates the streamed text only when the expectation fails, so error() is not asked
      // for on a success.
      EXPECT_TRUE(result) << c.name << ": " << result.error().message();
    } else {
      // Has to stop on an unexpected success, because the next two lines read the error. The
      // remaining rows are then skipped.
      ASSERT_FALSE(result) << c.name;
      // The refusals in the table share this one kind; what exactly was wrong is told by the
      // message alone.
      EXPECT_EQ(result.error().kind(), ErrorKind::config_invalid) << c.name;
      // message() puts a fixed prefix before the reason, so the table holds the bare reason. For
      // "threads 0" the whole text is "Die Einstellungen sind ungültig: Thread-Anzahl muss
      // zwischen 1 und 128 liegen (war 0)".
      EXPECT_EQ(result.error().message(), "Die Einstellungen sind ungültig: " + std::string(c.reason)) << c.name;
    }
  }
}

TEST(ValidateSettings, Helpers) {
  // A lone carriage return counts, even without a line feed after it.
  EXPECT_TRUE(contains_line_break("a\rb"));
  // The Unicode line separator U+2028 does not count as a line break.
  EXPECT_FALSE(contains_line_break("a\u2028b"));
  // All trailing slashes go, not just the last one.
  EXPECT_EQ(trim_trailing_slashes("a//"), "a");
  // A text made of nothing but slashes shrinks to an empty one, so callers must be ready for an
  // empty result.
  EXPECT_EQ(trim_trailing_slashes("///"), "");
}

}  // namespace
}  // namespace zarvo::core
