/*
 * Turns sample formats and stream error kinds into text. The enum value serves directly as the
 * index into a constant table, so tables and enums must keep the same order and length.
 */
#include "platform/audio_host.hpp"

#include <array>
#include <cctype>

namespace zarvo::platform {
namespace {

// A new format needs its name at the same place as in the enum. Too few names would still compile
// and leave empty ones at the end.
constexpr std::array<std::string_view, 15> kFormatNames{"i8",  "i16", "i24", "i32", "i64",   "u8",     "u16",   "u24",
                                                        "u32", "u64", "f32", "f64", "dsdu8", "dsdu16", "dsdu32"};

struct KindText {
  std::string_view name;
  std::string_view description;
};

// Rows follow StreamErrorKind: Xrun has the value 11 and takes the twelfth row.
constexpr std::array<KindText, 14> kStreamErrorKinds{{
    {"DeviceBusy", "Das Gerät ist belegt"},
    {"DeviceChanged", "Das Gerät hat sich geändert"},
    {"DeviceNotAvailable", "Das Gerät ist nicht mehr verfügbar"},
    {"HostUnavailable", "Der Audiodienst ist nicht verfügbar"},
    {"InvalidInput", "Ungültige Eingabe"},
    {"PermissionDenied", "Zugriff verweigert"},
    {"RealtimeDenied", "Echtzeitpriorität verweigert"},
    {"ResourceExhausted", "Keine Ressourcen mehr frei"},
    {"StreamInvalidated", "Der Audiostrom ist ungültig geworden"},
    {"UnsupportedConfig", "Die Konfiguration wird nicht unterstützt"},
    {"UnsupportedOperation", "Der Vorgang wird nicht unterstützt"},
    {"Xrun", "Pufferüberlauf oder -unterlauf"},
    {"BackendError", "Fehler im Audiodienst"},
    {"Other", "Unbekannter Fehler"},
}};

// The index is not checked, so `kind` must be one of the named enumerators.
const KindText& kind_text(StreamErrorKind kind) { return kStreamErrorKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view sample_format_name(SampleFormat format) { return kFormatNames[static_cast<std::size_t>(format)]; }

std::string sample_format_upper_name(SampleFormat format) {
  std::string name(sample_format_name(format));
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char;
  // digits stay as they are, so "dsdu8" becomes "DSDU8".
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string_view stream_error_kind_name(StreamErrorKind kind) { return kind_text(kind).name; }

// Presence decides, not content: a text that is set but empty is returned as it is.
std::string StreamError::message() const { return text ? *text : std::string(kind_text(kind).description); }

}  // namespace zarvo::platform
