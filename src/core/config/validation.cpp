/*
 * Checks a settings record against ranges, key combinations, the user name, the language and a
 * service address. Each helper answers with nothing for a pass or with the finished German message
 * for a refusal. first_failure gathers these answers in a fixed order and hands on the first
 * message, which validate_settings wraps as config_invalid. The record is neither changed nor
 * corrected on the way.
 */
#include "core/config/validation.hpp"

#include <array>

#include "base/float_text.hpp"
#include "base/text.hpp"
#include "core/config/host_aus_url.hpp"
#include "core/config/hotkey.hpp"

namespace zarvo::core {
namespace {

using Check = std::optional<std::string>;

std::string refused(std::string_view reason) { return std::string(reason); }

Check float_range(float value, float low, float high, std::string_view what) {
  // NaN fails both comparisons and so fails the check; -0.0 passes.
  if (value >= low && value <= high) return std::nullopt;
  // The caller's text ends in an open bracket, “(war ”, so the value and the closing bracket
  // complete the sentence.
  return std::string(what) + float_plain_text(value) + ")";
}

Check u32_range(std::uint32_t value, std::uint32_t low, std::uint32_t high, std::string_view what) {
  if (value >= low && value <= high) return std::nullopt;
  // With 200 threads and the limits 1 and 128 the message ends in “(war 200)”. Both limits
  // themselves pass.
  return std::string(what) + std::to_string(value) + ")";
}

Check optional_u32_range(const std::optional<std::uint32_t>& value, std::uint32_t low, std::uint32_t high,
                         std::string_view what) {
  // An absent value passes, as there is no number to hold against the limits.
  return value ? u32_range(*value, low, high, what) : std::nullopt;
}

// An absent combination means switched off and passes; one that is present but blank is refused.
Check present_not_blank(const std::optional<std::string>& value, std::string_view message) {
  if (value && text::is_blank(*value)) return refused(message);
  return std::nullopt;
}

Check differs_from_dictation(const std::optional<std::string>& value, const std::string& dictation,
                             std::string_view message) {
  // “Ctrl+F9” and “ctrl+f9” count as the same combination, because ASCII case is ignored.
  if (value && text::eq_ignore_ascii_case(*value, dictation)) return refused(message);
  return std::nullopt;
}

Check combinations_parse(const Settings& s) {
  struct Named {
    std::string_view name;
    const std::string* text;
  };
  // The pointers lead into `s`, which outlives this array; a null pointer stands for a combination
  // that is not set.
  const std::array<Named, 4> combinations{{
      {"Die Diktat-Kombination", &s.hotkey.dictation},
      {"Die Umschalt-Kombination", s.hotkey.toggle ? &*s.hotkey.toggle : nullptr},
      {"Die Prompt-Kombination", s.hotkey.prompt ? &*s.hotkey.prompt : nullptr},
      {"Die Discord-Kombination", s.discord.mute_hotkey ? &*s.discord.mute_hotkey : nullptr},
  }};
  for (const auto& [name, combination] : combinations) {
    if (combination == nullptr) continue;
    const auto trimmed = text::trim(*combination);
    // Blank dictation, toggle and Discord combinations have their own checks earlier in the list,
    // with clearer messages. In effect this line lets a blank prompt combination through.
    if (trimmed.empty()) continue;
    if (auto parsed = core::parse_hotkey(trimmed); !parsed)
      return std::string(name) + " ist nicht lesbar: " + parsed.error().message();
  }
  return std::nullopt;
}

Check user_name(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  // Counted in characters without the outer white space, so 40 umlauts pass although they take 80
  // bytes in UTF-8.
  const auto count = text::char_count(text::trim(*name));
  if (count > 40) return "Der Name darf höchstens 40 Zeichen haben (war " + std::to_string(count) + ")";
  // Searched in the untrimmed name, so a line break at its very end is refused too.
  if (contains_line_break(*name)) return refused("Der Name darf keinen Zeilenumbruch enthalten.");
  return std::nullopt;
}

Check language(const std::string& language) {
  // The size is in bytes: “de” has two and passes, “deu” has three and is refused.
  if (language == "auto" || language.size() == 2) return std::nullopt;
  return "Sprache muss „auto“ oder ein zweistelliger ISO-639-1-Code sein (war „" + language + "“)";
}

Check own_service_address(const std::optional<std::string>& address) {
  if (!address) return std::nullopt;
  // Blank counts as not set. The checks after it go from the scheme over the host to the path, so
  // the message names the first part that does not fit.
  const std::string_view a = text::trim(*address);
  if (a.empty()) return std::nullopt;
  if (!a.starts_with("http://") && !a.starts_with("https://"))
    return "Die Adresse des eigenen Dienstes muss mit http:// oder https:// beginnen (war „" + std::string(a) + "“)";
  if (!core::host_aus_url(a))
    return "Die Adresse des eigenen Dienstes nennt keinen Rechner (war „" + std::string(a) + "“)";
  // Trailing slashes go first, so that an address ending in “/chat/completions/” is caught as
  // well.
  if (trim_trailing_slashes(a).ends_with("/chat/completions"))
    return refused("Bitte nur die Basisadresse eintragen, ohne „/chat/completions“ — etwa http://localhost:1234/v1");
  return std::nullopt;
}

Check first_failure(const Settings& s) {
  const auto& audio = s.audio;
  const auto& hotkey = s.hotkey;
  const auto& discord = s.discord;
  // In this order: the first failing check is the one reported.
  const Check checks[] = {
      float_range(audio.input_gain, 0.0f, 4.0f, "Eingangsverstärkung muss zwischen 0.0 und 4.0 liegen (war "),
      float_range(audio.vad_sensitivity, 0.0f, 1.0f, "VAD-Empfindlichkeit muss zwischen 0.0 und 1.0 liegen (war "),
      u32_range(audio.vad_silence_ms, 200, 5000, "VAD-Stillepause muss zwischen 200 und 5000 ms liegen (war "),
      u32_range(audio.max_recording_secs, 5, 600,
                "Maximale Aufnahmedauer muss zwischen 5 und 600 Sekunden liegen (war "),
      optional_u32_range(s.whisper.threads, 1, 128, "Thread-Anzahl muss zwischen 1 und 128 liegen (war "),
      optional_u32_range(s.whisper.unload_after_idle_mins, 1, 1440,
                         "Die Leerlauffrist muss zwischen 1 und 1440 Minuten liegen (war "),
      text::is_blank(hotkey.dictation) ? Check(refused("Es muss eine Tastenkombination für das Diktat gesetzt sein."))
                                       : std::nullopt,
      present_not_blank(hotkey.toggle,
                        "Die Umschalt-Kombination darf nicht leer sein. Zum Abschalten entfällt sie ganz."),
      differs_from_dictation(hotkey.toggle, hotkey.dictation,
                             "Diktat- und Umschalt-Kombination müssen sich unterscheiden."),
      present_not_blank(discord.mute_hotkey,
                        "Die Discord-Kombination darf nicht leer sein. Zum Abschalten entfällt sie ganz."),
      u32_range(discord.unmute_delay_ms, 0, 2000,
                "Der Nachlauf beim Lautstellen darf höchstens 2000 ms betragen (war "),
      differs_from_dictation(discord.mute_hotkey, hotkey.dictation,
                             "Die Discord-Kombination darf nicht die Diktattaste sein."),
      combinations_parse(s),
      u32_range(s.gemini.timeout_ms, 500, 30000, "Gemini-Zeitlimit muss zwischen 500 und 30000 ms liegen (war "),
      u32_range(s.appearance.bar_scale, 70, 130, "Grösse der Leiste muss zwischen 70 und 130 Prozent liegen (war "),
      u32_range(s.appearance.bar_opacity, 40, 100,
                "Deckkraft der Leiste muss zwischen 40 und 100 Prozent liegen (war "),
      user_name(s.general.user_name),
      language(s.whisper.language),
      own_service_address(s.gemini.openai_base_url),
  };
  for (const auto& check : checks)
    if (check) return check;
  return std::nullopt;
}

}  // namespace

bool contains_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string_view trim_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

Result<void> validate_settings(const Settings& settings) {
  if (auto failure = first_failure(settings)) return fail(AppError::config_invalid(std::move(*failure)));
  return {};
}

}  // namespace zarvo::core
