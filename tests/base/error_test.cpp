/*
 * Holds the whole table of error kinds as the user interface receives them and checks the real
 * errors against it. Each row's index is cast to an error kind, a sample error is built from it
 * and converted to its IPC form, and code, message, hint and flag are compared with the row. The
 * remaining tests cover what a table cannot show: the order of the data, hints that depend on the
 * clipboard, named targets and the exact JSON text.
 */
#include "base/error.hpp"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

namespace zarvo {
namespace {

// One expected error. The index has to equal the numeric value of the error kind, because the test
// casts it, so a kind inserted in the middle of the enum shifts all rows after it.
struct Row {
  int index;
  const char* code;
  const char* message;  // "{}" stands for the sample data below
  // No value means the user gets no advice, which the JSON form writes as null.
  std::optional<std::string> hint;
  bool recoverable;
};

// The table as the pages and the usage counters know it.
const Row kRows[] = {
    {0, "no_input_device", "Es wurde kein Aufnahmegerät gefunden.",
     std::string("Schliesse ein Mikrofon an und prüfe die Soundeinstellungen des Systems."), false},
    {1, "input_device_unavailable", "Das Mikrofon „{}“ ist nicht verfügbar.", std::nullopt, false},
    {2, "microphone_access_denied", "Der Zugriff auf das Mikrofon wurde verweigert.",
     std::string("Erlaube den Mikrofonzugriff unter Einstellungen › Datenschutz › Mikrofon."), false},
    {3, "audio", "Fehler im Audiosystem: {}", std::nullopt, false},
    {4, "model_missing", "Das Whisper-Modell wurde nicht gefunden.",
     std::string("Lade das Modell im Model Manager herunter."), false},
    {5, "model_corrupt", "Das Whisper-Modell ist beschädigt oder unvollständig.",
     std::string("Lösche das Modell im Model Manager und lade es erneut herunter."), false},
    {6, "backend_unavailable", "Das gewählte Backend „{}“ ist nicht verfügbar.",
     std::string("Zarvo Dedev weicht automatisch auf die CPU aus. Prüfe deine Grafiktreiber."), true},
    {7, "insufficient_vram", "Nicht genügend Grafikspeicher: {} MB benötigt, {} MB verfügbar.",
     std::string("Wähle ein kleineres Modell oder schliesse andere GPU-Anwendungen."), false},
    {8, "transcription", "Die Transkription ist fehlgeschlagen: {}", std::nullopt, false},
    {9, "gemini_unreachable", "Der Dienst für die Nachbearbeitung ist nicht erreichbar.",
     std::string("Prüfe deine Internetverbindung. Der Rohtext wird unverändert eingefügt."), true},
    {10, "gemini_auth", "Der API-Schlüssel für die Nachbearbeitung wurde nicht akzeptiert.",
     std::string("Prüfe den API-Schlüssel in den Einstellungen unter KI."), true},
    {11, "gemini", "Die Nachbearbeitung meldete einen Fehler: {}", std::nullopt, true},
    {12, "gemini_key_missing", "Es ist kein API-Schlüssel für die Nachbearbeitung hinterlegt.",
     std::string("Hinterlege einen API-Schlüssel in den Einstellungen unter KI."), true},
    {13, "clipboard", "Die Zwischenablage konnte nicht gelesen oder beschrieben werden.", std::nullopt, false},
    {14, "clipboard_content_lost",
     "Die Zwischenablage enthielt ein Bild oder eine Datei. Das liess sich nicht sichern und ist nun verloren.",
     std::nullopt, true},
    {15, "text_injection_failed", "Der Text konnte nicht in das aktive Fenster eingefügt werden.", std::nullopt, false},
    {16, "target_changed", "Beim Einfügen war {} vorn statt {}. Der Text wurde deshalb nicht eingefügt.",
     std::string("Der Text liegt in der Zwischenablage — Strg+V fügt ihn dort ein, wo er hin soll."), true},
    {17, "target_elevated",
     "Das Zielfenster läuft mit höheren Rechten. Zarvo Dedev kann dorthin keine Eingaben senden.",
     std::string("Starte Zarvo Dedev als Administrator, um in Anwendungen mit erhöhten Rechten zu diktieren."), false},
    {18, "bearbeiten_ohne_nachbearbeitung", "Bearbeiten braucht die Nachbearbeitung. Sie ist ausgeschaltet.",
     std::string("Schalte die Nachbearbeitung in den Einstellungen unter KI ein."), true},
    {19, "bearbeiten_im_terminal", "Im Terminal ist Bearbeiten aus: Strg+C würde dort das laufende Programm abbrechen.",
     std::nullopt, true},
    {20, "keine_auswahl",
     "Nichts markiert. Markiere den Text, der bearbeitet werden soll, und drücke die Taste erneut.", std::nullopt,
     true},
    {21, "auswahl_zu_lang", "Die Markierung ist zu lang: {} Zeichen, erlaubt sind {}.",
     std::string("Markiere einen kürzeren Abschnitt."), true},
    {22, "bearbeiten_nicht_uebernommen", "Nicht übernommen: {}. Der markierte Text bleibt unverändert.", std::nullopt,
     true},
    {23, "hotkey_hook_failed", "Der Tastatur-Hook konnte nicht registriert werden.",
     std::string("Starte Zarvo Dedev neu. Bleibt der Fehler, prüfe konkurrierende Tastatur-Werkzeuge."), false},
    {24, "hotkey_invalid", "Die Tastenkombination „{}“ ist ungültig.", std::nullopt, false},
    {25, "discord_not_found", "Discord wurde nicht gefunden.",
     std::string("Starte Discord, oder deaktiviere die Discord-Anbindung in den Einstellungen."), true},
    {26, "discord", "Die Verbindung zu Discord ist fehlgeschlagen: {}", std::nullopt, true},
    {27, "addon", "{}", std::nullopt, true},
    {28, "update_unreachable", "Der Aktualisierungsdienst ist nicht erreichbar.",
     std::string("Prüfe deine Internetverbindung. Zarvo Dedev läuft unverändert weiter."), true},
    {29, "update", "Die Aktualisierung ist fehlgeschlagen: {}", std::nullopt, true},
    {30, "update_busy", "Während eines Diktats kann nicht aktualisiert werden.",
     std::string("Beende das Diktat und versuche es dann noch einmal."), true},
    {31, "config_write", "Die Einstellungen konnten nicht gespeichert werden: {}",
     std::string(
         "Die Einstellung gilt für diese Sitzung, überlebt aber keinen Neustart. Häufigste Ursachen: ein Virenscanner, der die Datei festhält, oder fehlende Schreibrechte im Anwendungsdatenverzeichnis."),
     true},
    {32, "config_invalid", "Die Einstellungen sind ungültig: {}", std::nullopt, false},
    {33, "protokoll_zu_gross", "Das Protokoll ist zu gross zum Senden.",
     std::string(
         "Ein erneuter Versuch hilft nicht. Schalte die ausführliche Aufzeichnung ab, damit das Protokoll beim nächsten Mal kleiner ausfällt."),
     true},
    {34, "protokoll_ueberlastet", "Heute nimmt der Dienst nichts mehr an.",
     std::string("Bitte später erneut versuchen."), true},
    {35, "protokoll_abgewiesen", "Das Protokoll liess sich nicht senden.",
     std::string("Das ist ein Fehler in Zarvo Dedev, nicht bei dir. Die Einzelheiten stehen in der Protokolldatei."),
     true},
    {36, "protokoll_unerreichbar", "Keine Verbindung zu {}.",
     std::string("Prüfe deine Internetverbindung und versuche es erneut."), true},
    {37, "secure_storage", "Der sichere Speicher ist nicht verfügbar: {}", std::nullopt, false},
    {38, "invalid_transition", "Der Vorgang ist im Zustand „{}“ nicht möglich.", std::nullopt, false},
    {39, "cancelled", "Der Vorgang wurde abgebrochen.", std::nullopt, false},
    {40, "internal", "Interner Fehler: {}", std::nullopt, false},
    {41, "bearbeiten_nicht_moeglich", "Bearbeiten geht in dieser Sitzung nicht: {}", std::nullopt, true},
};

// Builds each kind with sample data: texts "X", numbers 7 and 3, and for
// target_changed the windows "A" and "B" with the text left in the clipboard;
// text_injection_failed without a target (the named forms have their own
// test).
AppError sample(ErrorKind kind) {
  // Kinds that need more than one piece of data go through their named factories. The others take
  // the general constructor, which is given "X" even where the message has no placeholder; the
  // text must then stay out of the message.
  switch (kind) {
    case ErrorKind::insufficient_vram: return AppError::insufficient_vram(7, 3);
    case ErrorKind::auswahl_zu_lang: return AppError::auswahl_zu_lang(7, 3);
    // The last argument picks the hint. With true it is the one in the table that points to the
    // clipboard.
    case ErrorKind::target_changed: return AppError::target_changed("A", "B", true);
    case ErrorKind::text_injection_failed: return AppError(kind);
    default: return AppError(kind, "X");
  }
}

// Fills the row's template with the same data that the sample error carries, so both functions
// have to change together.
std::string expected_message(const Row& row) {
  std::string text = row.message;
  // These two templates hold two placeholders each and must be handled before the general case,
  // since formatting them with "X" alone would throw. The selection message becomes "7 Zeichen,
  // erlaubt sind 3".
  if (std::string(row.code) == "insufficient_vram" || std::string(row.code) == "auswahl_zu_lang")
    return fmt::format(fmt::runtime(text), 7, 3);
  // The first window is the one found in front, the second the one that was meant: "war A vorn
  // statt B".
  if (std::string(row.code) == "target_changed") return fmt::format(fmt::runtime(text), "A", "B");
  // What is left has one placeholder or none. A template without one is returned as it stands.
  if (text.find("{}") != std::string::npos) return fmt::format(fmt::runtime(text), "X");
  return text;
}

TEST(AppError, EveryKindHasItsCodeMessageHintAndFlag) {
  // Stops the test when a kind was added without a row, or a row without a kind. The loop alone
  // would not notice a missing row.
  ASSERT_EQ(std::size(kRows), kErrorKindCount);
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.code);
    // The cast is only meaningful because the count was checked first and the indexes run from 0
    // without a gap.
    const auto error = sample(static_cast<ErrorKind>(row.index));
    const auto ipc = to_ipc_error(error);
    // The code is compared as text, because pages and counters rely on the string and not on the
    // number.
    EXPECT_EQ(ipc.kind, row.code);
    EXPECT_EQ(ipc.message, expected_message(row));
    EXPECT_EQ(ipc.hint, row.hint);
    EXPECT_EQ(ipc.recoverable, row.recoverable);
    // The short way to the message must agree with the full conversion, so that both show the user
    // the same sentence.
    EXPECT_EQ(app_error_message(error), ipc.message);
  }
}

TEST(AppError, DataFillsThePlaceholdersInOrder) {
  // The needed amount comes first and the available one second. Both are plain numbers, so swapped
  // arguments would still compile and only the text reveals them.
  EXPECT_EQ(AppError::insufficient_vram(12000, 800).message(),
            "Nicht genügend Grafikspeicher: 12000 MB benötigt, 800 MB verfügbar.");
  EXPECT_EQ(AppError(ErrorKind::invalid_transition, "recording").message(),
            "Der Vorgang ist im Zustand „recording“ nicht möglich.");
  EXPECT_EQ(AppError(ErrorKind::addon, "").message(), "");
  // Data is inserted once and not read as a template again. Braces in an addon's own text come out
  // unchanged.
  EXPECT_EQ(AppError(ErrorKind::addon, "a {} b").message(), "a {} b");
}

TEST(AppError, TargetChangedHintFollowsTheClipboardFlag) {
  // False means that the text could not be put on the clipboard, because an image or file there
  // was kept. The hint therefore sends the user to the dashboard.
  const auto kept = to_ipc_error(AppError::target_changed("a", "b", false));
  EXPECT_EQ(kept.hint,
            "In der Zwischenablage lag ein Bild oder eine Datei; die bleibt. Der Text steht im Dashboard "
            "unter „Nicht eingefügt“.");
  // The flag changes only the advice. The error stays recoverable, as in the table row where the
  // text is on the clipboard.
  EXPECT_TRUE(kept.recoverable);
  // Advice to paste with Strg+V would insert the wrong content when the clipboard still holds the
  // image, so the two hints must differ.
  EXPECT_NE(kept.hint, to_ipc_error(AppError::target_changed("a", "b", true)).hint);
}

// A named target says what became of the text: a paste it never fetched
// stays on the clipboard, typed keys it never confirmed may be partly there.
TEST(AppError, AFailedInsertionNamingTheTargetTellsWhatBecameOfTheText) {
  // The target never asked for the clipboard's content, and the second argument says the text is
  // still there.
  const auto unfetched = to_ipc_error(AppError::paste_not_fetched("gedit", UnfetchedClipboard::text_left));
  EXPECT_EQ(unfetched.message,
            "gedit hat den Text nicht aus der Zwischenablage geholt. Er wurde deshalb nicht eingefügt.");
  // The same advice as for a changed target whose text was left on the clipboard, since the user's
  // next step is the same.
  EXPECT_EQ(unfetched.hint, "Der Text liegt in der Zwischenablage — Strg+V fügt ihn dort ein, wo er hin soll.");
  const auto unconfirmed = to_ipc_error(AppError::typing_not_confirmed("xterm"));
  // Typing may stop halfway, so the message leaves the result open and does not claim that nothing
  // was inserted.
  EXPECT_EQ(unconfirmed.message,
            "xterm hat die getippten Zeichen nicht rechtzeitig abgenommen. Ob der Text ganz ankam, ist offen.");
  EXPECT_EQ(unconfirmed.hint,
            "Sieh im Zielfenster nach, was angekommen ist. Der ganze Text steht im Dashboard unter „Nicht eingefügt“.");
  // The wording depends on the way of insertion, but the code is the one used without a named
  // target, so whoever looks at the code need not tell them apart.
  EXPECT_EQ(unconfirmed.kind, "text_injection_failed");
  // Typed text does not pass through the clipboard, which is why the hint names the dashboard as
  // the place to find it.
  EXPECT_FALSE(AppError::typing_not_confirmed("xterm").text_in_clipboard());
}

TEST(IpcError, JsonHasFourKeysInOrderAndNullHint) {
  // The comparison covers the whole string, so key order and spacing count too. A missing hint
  // keeps its key with the value null.
  EXPECT_EQ(ipc_error_json(to_ipc_error(AppError::cancelled())),
            R"({"kind":"cancelled","message":"Der Vorgang wurde abgebrochen.","hint":null,"recoverable":false})");
  // The quote inside the message must come out escaped. In the raw literal the backslash is a real
  // character of the expected output.
  EXPECT_EQ(ipc_error_json(IpcError{"k", "a\"b", "h", true}),
            R"({"kind":"k","message":"a\"b","hint":"h","recoverable":true})");
}

}  // namespace
}  // namespace zarvo
