#pragma once
// The one error type of every fallible operation, and its front-end form.
// It sits in base because every layer, the platform layer included, reports
// through it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// Fixed order: the index is stable and the code is the external identifier.
enum class ErrorKind : std::uint8_t {
  no_input_device,
  input_device_unavailable,
  microphone_access_denied,
  audio,
  model_missing,
  model_corrupt,
  backend_unavailable,
  insufficient_vram,
  transcription,
  gemini_unreachable,
  gemini_auth,
  gemini,
  gemini_key_missing,
  clipboard,
  clipboard_content_lost,
  text_injection_failed,
  target_changed,
  target_elevated,
  bearbeiten_ohne_nachbearbeitung,
  bearbeiten_im_terminal,
  keine_auswahl,
  auswahl_zu_lang,
  bearbeiten_nicht_uebernommen,
  hotkey_hook_failed,
  hotkey_invalid,
  discord_not_found,
  discord,
  addon,
  update_unreachable,
  update,
  update_busy,
  config_write,
  config_invalid,
  protokoll_zu_gross,
  protokoll_ueberlastet,
  protokoll_abgewiesen,
  protokoll_unerreichbar,
  secure_storage,
  invalid_transition,
  cancelled,
  internal,
  // Added after the first release: the ones before keep their index.
  bearbeiten_nicht_moeglich,
};

inline constexpr std::size_t kErrorKindCount = 42;

std::string_view error_code(ErrorKind kind);

// Front-end form of an error: the reply of a failed command and the payload
// of the "error" event.
struct IpcError {
  std::string kind;
  std::string message;
  std::optional<std::string> hint;
  bool recoverable = false;

  bool operator==(const IpcError&) const = default;
};

// Compact JSON object with the keys in the order kind, message, hint,
// recoverable; hint is null when absent.
std::string ipc_error_json(const IpcError& error);

// What a paste the target never fetched left on the user's clipboard.
enum class UnfetchedClipboard {
  text_left,     // the user keeps no restore: the dictated text stays on it
  content_back,  // the user's own content is back
  content_lost,  // the user's own content could not be saved or put back
};

class AppError {
 public:
  // A kind without data.
  explicit AppError(ErrorKind kind);
  // A kind carrying one text (input_device_unavailable, audio, ...,
  // protokoll_unerreichbar with the data service's host,
  // invalid_transition).
  AppError(ErrorKind kind, std::string detail);

  static AppError insufficient_vram(std::uint64_t needed_mb, std::uint64_t available_mb);
  static AppError auswahl_zu_lang(std::uint64_t chars, std::uint64_t allowed);
  static AppError target_changed(std::string foreground, std::string target, bool text_in_clipboard);
  // A paste the target never fetched (text_injection_failed), saying what
  // became of the user's clipboard.
  static AppError paste_not_fetched(std::string target, UnfetchedClipboard clipboard);
  // Typed keys the target did not confirm in time (text_injection_failed):
  // what arrived of them is open.
  static AppError typing_not_confirmed(std::string target);

  static AppError internal(std::string detail) { return {ErrorKind::internal, std::move(detail)}; }
  static AppError config_invalid(std::string detail) { return {ErrorKind::config_invalid, std::move(detail)}; }
  static AppError config_write(std::string detail) { return {ErrorKind::config_write, std::move(detail)}; }
  static AppError cancelled() { return AppError(ErrorKind::cancelled); }

  ErrorKind kind() const { return kind_; }
  std::string_view code() const { return error_code(kind_); }
  const std::string& detail() const { return text_; }
  std::uint64_t first_number() const { return first_; }
  std::uint64_t second_number() const { return second_; }
  const std::string& foreground() const { return text_; }
  const std::string& target() const { return second_text_; }
  bool text_in_clipboard() const { return flag_; }
  std::optional<UnfetchedClipboard> unfetched_clipboard() const { return unfetched_; }

  // The error's text form: the message with its data filled in, as the
  // user reads it.
  std::string message() const;
  // The message as the log holds it: the names of programs, windows and
  // devices it carries are marked (base/identifying).
  std::string log_text() const;
  std::optional<std::string> hint() const;
  bool recoverable() const;

  bool operator==(const AppError&) const = default;

 private:
  std::string text(bool marked) const;

  ErrorKind kind_;
  std::string text_;
  std::string second_text_;
  std::uint64_t first_ = 0;
  std::uint64_t second_ = 0;
  bool flag_ = false;
  std::optional<UnfetchedClipboard> unfetched_;
};

std::string app_error_message(const AppError& error);
IpcError to_ipc_error(const AppError& error);

}  // namespace zarvo
