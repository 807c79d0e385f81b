/*
 * Maps a session state to its German text and puts the program's name in front, so idle gives
 * "Zarvo Dedev — Bereit".
 */
#include "tray/tray_texts.hpp"

namespace zarvo::tray {

std::string_view tray_state_text(core::SessionState state) {
  switch (state) {
    case core::SessionState::idle: return "Bereit";
    case core::SessionState::recording: return "Nimmt auf …";
    case core::SessionState::processing: return "Transkribiert …";
    case core::SessionState::post_processing: return "Verfeinert …";
    case core::SessionState::inserting: return "Fügt ein …";
    case core::SessionState::cancelling: return "Bricht ab …";
    case core::SessionState::error: return "Fehler";
  }
  // Reached only by a value outside the cases above; without a default branch the compiler can
  // still warn about an unhandled enumerator.
  return "Fehler";
}

std::string tray_tooltip(core::SessionState state) { return "Zarvo Dedev — " + std::string(tray_state_text(state)); }

}  // namespace zarvo::tray
