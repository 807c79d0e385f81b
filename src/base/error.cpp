/*
 * Turns an error's kind and data into the German message, the hint, the code and the recoverable
 * flag. The table kRows holds the fixed part, looked up by the kind's number; an AppError carries
 * the changing part, filled in by its constructors and named makers. text() joins the two for both
 * message() and log_text(), which differ in how they treat names of programs and devices. A paste
 * or typed text that the target did not take has wording and hints of its own, chosen before the
 * row is looked at. to_ipc_error() gathers the results and ipc_error_json() writes them as one
 * JSON object.
 */
#include "base/error.hpp"

#include <array>

#include <fmt/format.h>
#include "base/identifying.hpp"
#include "base/json_writer.hpp"
#include "base/platform_words.hpp"

namespace zarvo {
namespace {

// The part of an error that depends on its kind alone. The views point at constants, so they can
// be handed out without a copy.
struct KindRow {
  std::string_view code;
  // text() passes two values for insufficient_vram, auswahl_zu_lang and target_changed, and one
  // for other kinds with a placeholder. A row that asks for more makes fmt::format throw at run
  // time, because these strings are not checked when compiling.
  std::string_view message;  // "{}" takes the kind's data in order
  std::string_view hint;     // empty: no hint
  bool recoverable;
};

// clang-format off
constexpr std::array<KindRow, kErrorKindCount> kRows{{
  {"no_input_device", "Es wurde kein Aufnahmegerät gefunden.", kPlatformWords.no_input_device_hint, false},
  {"input_device_unavailable", "Das Mikrofon „{}“ ist nicht verfügbar.", "", false},
  {"microphone_access_denied", "Der Zugriff auf das Mikrofon wurde verweigert.", "Erlaube den Mikrofonzugriff unter Einstellungen › Datenschutz › Mikrofon.", false},
  {"audio", "Fehler im Audiosystem: {}", "", false},
  {"model_missing", "Das Whisper-Modell wurde nicht gefunden.", "Lade das Modell im Model Manager herunter.", false},
  {"model_corrupt", "Das Whisper-Modell ist beschädigt oder unvollständig.", "Lösche das Modell im Model Manager und lade es erneut herunter.", false},
  {"backend_unavailable", "Das gewählte Backend „{}“ ist nicht verfügbar.", "Zarvo Dedev weicht automatisch auf die CPU aus. Prüfe deine Grafiktreiber.", true},
  {"insufficient_vram", "Nicht genügend Grafikspeicher: {} MB benötigt, {} MB verfügbar.", "Wähle ein kleineres Modell oder schliesse andere GPU-Anwendungen.", false},
  {"transcription", "Die Transkription ist fehlgeschlagen: {}", "", false},
  {"gemini_unreachable", "Der Dienst für die Nachbearbeitung ist nicht erreichbar.", "Prüfe deine Internetverbindung. Der Rohtext wird unverändert eingefügt.", true},
  {"gemini_auth", "Der API-Schlüssel für die Nachbearbeitung wurde nicht akzeptiert.", "Prüfe den API-Schlüssel in den Einstellungen unter KI.", true},
  {"gemini", "Die Nachbearbeitung meldete einen Fehler: {}", "", true},
  {"gemini_key_missing", "Es ist kein API-Schlüssel für die Nachbearbeitung hinterlegt.", "Hinterlege einen API-Schlüssel in den Einstellungen unter KI.", true},
  {"clipboard", "Die Zwischenablage konnte nicht gelesen oder beschrieben werden.", "", false},
  {"clipboard_content_lost", "Die Zwischenablage enthielt ein Bild oder eine Datei. Das liess sich nicht sichern und ist nun verloren.", "", true},
  {"text_injection_failed", "Der Text konnte nicht in das aktive Fenster eingefügt werden.", "", false},
  {"target_changed", "Beim Einfügen war {} vorn statt {}. Der Text wurde deshalb nicht eingefügt.", "", true},
  {"target_elevated", "Das Zielfenster läuft mit höheren Rechten. Zarvo Dedev kann dorthin keine Eingaben senden.", "Starte Zarvo Dedev als Administrator, um in Anwendungen mit erhöhten Rechten zu diktieren.", false},
  {"bearbeiten_ohne_nachbearbeitung", "Bearbeiten braucht die Nachbearbeitung. Sie ist ausgeschaltet.", "Schalte die Nachbearbeitung in den Einstellungen unter KI ein.", true},
  {"bearbeiten_im_terminal", "Im Terminal ist Bearbeiten aus: Strg+C würde dort das laufende Programm abbrechen.", "", true},
  {"keine_auswahl", "Nichts markiert. Markiere den Text, der bearbeitet werden soll, und drücke die Taste erneut.", "", true},
  {"auswahl_zu_lang", "Die Markierung ist zu lang: {} Zeichen, erlaubt sind {}.", "Markiere einen kürzeren Abschnitt.", true},
  {"bearbeiten_nicht_uebernommen", "Nicht übernommen: {}. Der markierte Text bleibt unverändert.", "", true},
  {"hotkey_hook_failed", "Der Tastatur-Hook konnte nicht registriert werden.", "Starte Zarvo Dedev neu. Bleibt der Fehler, prüfe konkurrierende Tastatur-Werkzeuge.", false},
  {"hotkey_invalid", "Die Tastenkombination „{}“ ist ungültig.", "", false},
  {"discord_not_found", "Discord wurde nicht gefunden.", "Starte Discord, oder deaktiviere die Discord-Anbindung in den Einstellungen.", true},
  {"discord", "Die Verbindung zu Discord ist fehlgeschlagen: {}", "", true},
  {"addon", "{}", "", true},
  {"update_unreachable", "Der Aktualisierungsdienst ist nicht erreichbar.", "Prüfe deine Internetverbindung. Zarvo Dedev läuft unverändert weiter.", true},
  {"update", "Die Aktualisierung ist fehlgeschlagen: {}", "", true},
  {"update_busy", "Während eines Diktats kann nicht aktualisiert werden.", "Beende das Diktat und versuche es dann noch einmal.", true},
  {"config_write", "Die Einstellungen konnten nicht gespeichert werden: {}", "Die Einstellung gilt für diese Sitzung, überlebt aber keinen Neustart. Häufigste Ursachen: ein Virenscanner, der die Datei festhält, oder fehlende Schreibrechte im Anwendungsdatenverzeichnis.", true},
  {"config_invalid", "Die Einstellungen sind ungültig: {}", "", false},
  {"protokoll_zu_gross", "Das Protokoll ist zu gross zum Senden.", "Ein erneuter Versuch hilft nicht. Schalte die ausführliche Aufzeichnung ab, damit das Protokoll beim nächsten Mal kleiner ausfällt.", true},
  {"protokoll_ueberlastet", "Heute nimmt der Dienst nichts mehr an.", "Bitte später erneut versuchen.", true},
  {"protokoll_abgewiesen", "Das Protokoll liess sich nicht senden.", "Das ist ein Fehler in Zarvo Dedev, nicht bei dir. Die Einzelheiten stehen in der Protokolldatei.", true},
  {"protokoll_unerreichbar", "Keine Verbindung zu {}.", "Prüfe deine Internetverbindung und versuche es erneut.", true},
  {"secure_storage", "Der sichere Speicher ist nicht verfügbar: {}", "", false},
  {"invalid_transition", "Der Vorgang ist im Zustand „{}“ nicht möglich.", "", false},
  {"cancelled", "Der Vorgang wurde abgebrochen.", "", false},
  {"internal", "Interner Fehler: {}", "", false},
  {"bearbeiten_nicht_moeglich", "Bearbeiten geht in dieser Sitzung nicht: {}", "", true},
}};
// clang-format on

constexpr std::string_view kHintTextInClipboard =
    "Der Text liegt in der Zwischenablage — Strg+V fügt ihn dort ein, wo er hin soll.";
// For target_changed when the text was not left in the clipboard, so the user is sent to the
// dashboard instead of to Strg+V.
constexpr std::string_view kHintContentKept =
    "In der Zwischenablage lag ein Bild oder eine Datei; die bleibt. Der Text steht im Dashboard unter „Nicht eingefügt“.";

// For a paste that was never fetched, after the earlier clipboard content was put back.
constexpr std::string_view kHintClipboardBack =
    "Deine Zwischenablage ist wieder, wie sie war. Der Text steht im Dashboard unter „Nicht eingefügt“.";
// For a paste that was never fetched and whose earlier clipboard content is lost. The message
// already tells of the loss, so the hint only says where the text is.
constexpr std::string_view kHintTextInDashboard = "Der Text steht im Dashboard unter „Nicht eingefügt“.";

// For typed keys that were not confirmed: part of the text may have arrived, so the user is asked
// to look before inserting it again.
constexpr std::string_view kHintCheckTyped =
    "Sieh im Zielfenster nach, was angekommen ist. Der ganze Text steht im Dashboard unter „Nicht eingefügt“.";

// The kind's number is the index, so the rows must stand in the order of the ErrorKind values. Two
// swapped rows would still compile and give each kind the other's code and texts. A new kind needs
// its row at the matching place.
const KindRow& row(ErrorKind kind) { return kRows[static_cast<std::size_t>(kind)]; }

// The kinds whose data names a program, a window or a device; every other
// kind's text carries marks of its own where its maker put them.
bool names_identifying(ErrorKind kind) {
  // Decides whether text() marks the data itself. A new kind whose data names a program, window or
  // device belongs here, or its name reaches the log text unmarked.
  return kind == ErrorKind::target_changed || kind == ErrorKind::text_injection_failed ||
         kind == ErrorKind::input_device_unavailable;
}

}  // namespace

std::string_view error_code(ErrorKind kind) { return row(kind).code; }

// For kinds without data. If the row does have a "{}", an empty text fills it.
AppError::AppError(ErrorKind kind) : kind_(kind) {}

// The detail goes in as an argument, so braces inside it are not read as placeholders. For a row
// without "{}", such as clipboard, the detail does not appear in the message;
// text_injection_failed is the exception, where it names the target.
AppError::AppError(ErrorKind kind, std::string detail) : kind_(kind), text_(std::move(detail)) {}

// The order of the two numbers is that of the row's placeholders: 6000 and 4000 give "6000 MB
// benötigt, 4000 MB verfügbar".
AppError AppError::insufficient_vram(std::uint64_t needed_mb, std::uint64_t available_mb) {
  AppError e(ErrorKind::insufficient_vram);
  e.first_ = needed_mb;
  e.second_ = available_mb;
  return e;
}

// Length first, limit second: 12000 and 8000 give "12000 Zeichen, erlaubt sind 8000".
AppError AppError::auswahl_zu_lang(std::uint64_t chars, std::uint64_t allowed) {
  AppError e(ErrorKind::auswahl_zu_lang);
  e.first_ = chars;
  e.second_ = allowed;
  return e;
}

// The window found in front fills the first placeholder and the intended one the second. The flag
// does not change the message, only which hint is given.
AppError AppError::target_changed(std::string foreground, std::string target, bool text_in_clipboard) {
  AppError e(ErrorKind::target_changed, std::move(foreground));
  e.second_text_ = std::move(target);
  e.flag_ = text_in_clipboard;
  return e;
}

AppError AppError::paste_not_fetched(std::string target, UnfetchedClipboard clipboard) {
  AppError e(ErrorKind::text_injection_failed, std::move(target));
  e.flag_ = clipboard == UnfetchedClipboard::text_left;
  // This field tells a paste from typed keys, since both use the same kind. text() and hint() look
  // at it before the kind's own row.
  e.unfetched_ = clipboard;
  return e;
}

AppError AppError::typing_not_confirmed(std::string target) {
  // Leaves unfetched_ unset, which together with a non-empty target stands for typed keys. An
  // empty target would fall back to the row's general sentence.
  return {ErrorKind::text_injection_failed, std::move(target)};
}

// text_injection_failed naming the target: a paste it never fetched, or
// typed keys it did not confirm in time.
std::string AppError::text(bool marked) const {
  // Wraps a name in marks only for the log and only for kinds whose data is a bare name. Other
  // kinds' details pass through as they came.
  auto data = [&](const std::string& value) { return marked && names_identifying(kind_) ? identifying(value) : value; };
  // Has to come before the next test, which holds for every value of unfetched_ and would drop the
  // sentence about the loss.
  if (unfetched_ == UnfetchedClipboard::content_lost)
    return fmt::format(
        "{} hat den Text nicht aus der Zwischenablage geholt. Er wurde deshalb nicht eingefügt. Was vorher in der "
        "Zwischenablage lag, ist verloren.",
        data(text_));
  if (unfetched_)
    return fmt::format("{} hat den Text nicht aus der Zwischenablage geholt. Er wurde deshalb nicht eingefügt.",
                       data(text_));
  // Without a target there is nobody to name, so such an error goes on to the row's text.
  if (kind_ == ErrorKind::text_injection_failed && !text_.empty())
    return fmt::format("{} hat die getippten Zeichen nicht rechtzeitig abgenommen. Ob der Text ganz ankam, ist offen.",
                       data(text_));
  // From here on the row's wording is used. It is picked at run time, which is why the calls below
  // need fmt::runtime.
  const auto format = row(kind_).message;
  switch (kind_) {
    case ErrorKind::insufficient_vram:
    case ErrorKind::auswahl_zu_lang: return fmt::format(fmt::runtime(format), first_, second_);
    case ErrorKind::target_changed: return fmt::format(fmt::runtime(format), data(text_), data(second_text_));
    default:
      // The search keeps rows without a placeholder away from fmt. A row such as "addon", which is
      // just "{}", shows the detail as the whole message.
      if (format.find("{}") != std::string_view::npos) return fmt::format(fmt::runtime(format), data(text_));
      return std::string(format);
  }
}

// Details can carry marks set by whoever made them, so they are removed here even though
// text(false) adds none.
std::string AppError::message() const { return without_identifying_marks(text(false)); }

// Keeps the marks, both those added by text() and those already in a detail, so names can still be
// told apart from the rest of the line.
std::string AppError::log_text() const { return text(true); }

std::optional<std::string> AppError::hint() const {
  // The cases that depend on what became of the text come first; the row's fixed hint is the
  // fallback. For this kind one of the two hints is always given, although its row has none.
  if (kind_ == ErrorKind::target_changed) {
    return std::string(flag_ ? kHintTextInClipboard : kHintContentKept);
  }
  if (unfetched_ == UnfetchedClipboard::text_left) return std::string(kHintTextInClipboard);
  if (unfetched_ == UnfetchedClipboard::content_back) return std::string(kHintClipboardBack);
  if (unfetched_ == UnfetchedClipboard::content_lost) return std::string(kHintTextInDashboard);
  if (kind_ == ErrorKind::text_injection_failed && !text_.empty()) return std::string(kHintCheckTyped);
  const auto hint = row(kind_).hint;
  // An empty hint in the table means none, and callers get nullopt rather than an empty text.
  if (hint.empty()) return std::nullopt;
  return std::string(hint);
}

// Depends on the kind alone, so a paste never fetched and typed keys not confirmed give the same
// answer.
bool AppError::recoverable() const { return row(kind_).recoverable; }

std::string app_error_message(const AppError& error) { return error.message(); }

IpcError to_ipc_error(const AppError& error) {
  // Takes message(), not log_text(), so the marks meant for the log do not travel with the error.
  return IpcError{std::string(error.code()), error.message(), error.hint(), error.recoverable()};
}

std::string ipc_error_json(const IpcError& error) {
  // The object has to be closed before take() hands over the finished text.
  json::Writer out;
  out.begin_object();
  out.member("kind", error.kind);
  out.member("message", error.message);
  out.member("hint", error.hint);
  out.member("recoverable", error.recoverable);
  out.end_object();
  return out.take();
}

}  // namespace zarvo
