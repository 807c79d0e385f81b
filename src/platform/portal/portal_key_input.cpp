/*
 * Drives the RemoteDesktop portal over the session bus as a keyboard. Opening connects a client
 * and takes one session through CreateSession, SelectDevices and Start, in that order, as the
 * later two need the handle that the first returns. From then on send() turns inputs into keysyms
 * and passes them to notify(), which may run the same three steps again when the desktop no longer
 * takes keys. The session handle and a pending surrogate half are shared state, guarded by the
 * mutex that send() holds for its whole batch.
 */
#include "platform/portal/portal_key_input.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/read_file.hpp"
#include "platform/keysyms.hpp"
#include "platform/portal/portal_client.hpp"

namespace zarvo::platform {
namespace {

namespace fs = std::filesystem;

// The desktop's consent dialog may take the user a while.
constexpr std::chrono::minutes kConsentPatience{2};
// A bit in the portal's device mask: asked for in SelectDevices and tested in the answer to Start.
constexpr std::uint32_t kKeyboardDevice = 1;
// Kept until the user revokes it, across restarts of the program.
constexpr std::uint32_t kPersistUntilRevoked = 2;

// The builder takes over the floating string variant, so there is nothing to free here.
void add_text(GVariantBuilder& builder, const char* key, const std::string& value) {
  g_variant_builder_add(&builder, "{sv}", key, g_variant_new_string(value.c_str()));
}

// The caller passes the same token to request(), which is how the portal's answer is tied to its
// call. A builder is used up by the g_variant_new() that takes it, so each call needs a fresh one.
GVariantBuilder options_with(const std::string& token) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  add_text(options, "handle_token", token);
  return options;
}

// Code 1 is the portal's answer for a dialog the user cancelled; any other code passed here is
// reported with its number.
AppError refused(std::string_view step, std::uint32_t code) {
  return AppError::internal(code == 1 ? fmt::format("{}: der Nutzer hat abgelehnt", step)
                                      : fmt::format("{}: das Portal meldet einen Fehler ({})", step, code));
}

class PortalKeyInput final : public KeyInputSender {
 public:
  PortalKeyInput(std::unique_ptr<PortalClient> client, fs::path token_file)
      : client_(std::move(client)), token_file_(std::move(token_file)) {}

  // Runs once before the object is handed out, without the lock, and later from notify() with the
  // lock held. Each of the three requests has its own two minutes of patience, so a reopening can
  // hold up a send() for as long as the user takes to answer.
  Result<void> start_session() {
    const std::string token = client_->new_token();
    GVariantBuilder options = options_with(token);
    add_text(options, "session_handle_token", client_->new_token());
    auto created = client_->request(kRemoteDesktopInterface, "CreateSession", g_variant_new("(a{sv})", &options), token,
                                    kConsentPatience);
    TRY(created);
    if (created->code != 0) return fail(refused("CreateSession", created->code));
    session_ = dictionary_text(created->results.get(), "session_handle");
    if (session_.empty()) return fail(AppError::internal("CreateSession: keine Sitzung in der Antwort"));

    const std::string select_token = client_->new_token();
    GVariantBuilder select = options_with(select_token);
    g_variant_builder_add(&select, "{sv}", "types", g_variant_new_uint32(kKeyboardDevice));
    g_variant_builder_add(&select, "{sv}", "persist_mode", g_variant_new_uint32(kPersistUntilRevoked));
    // A file that is absent, unreadable or empty just leaves the option out; the desktop then
    // treats this as a first request and may ask the user.
    const auto stored = read_regular_file(token_file_);
    if (stored && !stored->empty()) add_text(select, "restore_token", *stored);
    auto selected =
        client_->request(kRemoteDesktopInterface, "SelectDevices", g_variant_new("(oa{sv})", session_.c_str(), &select),
                         select_token, kConsentPatience);
    TRY(selected);
    if (selected->code != 0) return fail(refused("SelectDevices", selected->code));

    const std::string start_token = client_->new_token();
    GVariantBuilder start = options_with(start_token);
    auto started =
        client_->request(kRemoteDesktopInterface, "Start", g_variant_new("(osa{sv})", session_.c_str(), "", &start),
                         start_token, kConsentPatience);
    TRY(started);
    if (started->code != 0) return fail(refused("Start", started->code));
    // Stays 0 when the answer has no such entry, which then counts as no keyboard. A mask of 3
    // passes (3 & 1 = 1), a mask of 2 does not (2 & 1 = 0).
    guint32 devices = 0;
    (void)g_variant_lookup(started->results.get(), "devices", "u", &devices);
    if ((devices & kKeyboardDevice) == 0) return fail(AppError::internal("Start: das Portal gab keine Tastatur frei"));
    // Has to come before the first real key of the session, also after a reopening, or that key
    // would be the one lost.
    tap_shift();
    keep_restore_token(dictionary_text(started->results.get(), "restore_token"));
    log::info(kSendInputLogTarget, "Tastatur des Portals bereit",
              {{"sitzung", session_}, {"wiederhergestellt", stored && !stored->empty()}});
    return {};
  }

  // Returns how many inputs from the front were dealt with and stops at the first one refused:
  // with three inputs and the second refused, the result is 1. An input without a keysym is
  // skipped but counted, so half a surrogate pair does not look like a failure.
  std::size_t send(std::span<const KeyInput> inputs) override {
    std::lock_guard lock(mutex_);
    std::size_t accepted = 0;
    for (const KeyInput& input : inputs) {
      const std::uint32_t keysym = keysym_of(input);
      if (keysym != 0 && !notify(keysym, !input.key_up)) break;
      ++accepted;
    }
    return accepted;
  }

 private:
  // 0 for the first half of a surrogate pair, which goes out with the second.
  std::uint32_t keysym_of(const KeyInput& input) {
    if (!input.unicode) return keysym_for_virtual_key(input.virtual_key);
    const auto unit = static_cast<char16_t>(input.virtual_key);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_surrogate_ = unit;
      return 0;
    }
    // The first half stays stored after use, so press and release of the second half give the same
    // character. For 0xD83D and 0xDE00: 0x3D << 10 is 0xF400, plus 0x200 and 0x10000 gives
    // 0x1F600.
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (!high_surrogate_) return 0;
      return keysym_for_character(0x10000 + ((static_cast<char32_t>(*high_surrogate_) - 0xD800) << 10) +
                                  (unit - 0xDC00));
    }
    return keysym_for_character(unit);
  }

  // GNOME drops the first key of every new session, whatever it is and
  // however long after the start: a tap of Shift, by its key code (its
  // keysym is dropped as well), is the harmless one.
  void tap_shift() {
    constexpr gint32 kShiftKeycode = 42;
    // Press, then release, so that Shift is not left held down.
    for (const guint32 state : {1U, 0U}) {
      GVariantBuilder none;
      g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
      auto sent = client_->call(kRemoteDesktopInterface, "NotifyKeyboardKeycode",
                                g_variant_new("(oa{sv}iu)", session_.c_str(), &none, kShiftKeycode, state));
      // A refused tap does not fail the session; the next real key shows whether the session
      // works.
      if (!sent)
        log::debug(kSendInputLogTarget, "Umschalttaste vom Portal nicht angenommen", {{"error", sent.error()}});
    }
  }

  // A session the desktop ended (the user revoked it, the desktop restarted)
  // is opened once more before the key counts as not taken.
  bool notify(std::uint32_t keysym, bool pressed) {
    // At most two tries with one reopening between them. start_session() replaces session_, so the
    // second try goes to the new session; it taps Shift through call() directly, so it cannot come
    // back in here.
    for (int attempt = 0; attempt < 2; ++attempt) {
      GVariantBuilder none;
      g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
      auto sent = client_->call(
          kRemoteDesktopInterface, "NotifyKeyboardKeysym",
          g_variant_new("(oa{sv}iu)", session_.c_str(), &none, static_cast<gint32>(keysym), pressed ? 1U : 0U));
      if (sent) return true;
      log::warn(kSendInputLogTarget, "Taste vom Portal nicht angenommen", {{"error", sent.error()}});
      if (attempt > 0) break;
      if (auto restarted = start_session(); !restarted) {
        log::error(kSendInputLogTarget, "Tastatur des Portals nicht wieder geöffnet", {{"error", restarted.error()}});
        break;
      }
    }
    return false;
  }

  // An answer without a token leaves the stored one in place. Failing to save costs no more than
  // the consent at a later start, so it is logged and the session stays usable.
  void keep_restore_token(const std::string& token) {
    if (token.empty()) return;
    auto saved = save_file_atomically(token_file_, token);
    std::error_code ignored;
    if (saved) fs::permissions(token_file_, fs::perms::owner_read | fs::perms::owner_write, ignored);
    if (!saved) log::warn(kSendInputLogTarget, "Freigabe des Portals nicht gespeichert", {{"error", saved.error()}});
  }

  std::unique_ptr<PortalClient> client_;
  fs::path token_file_;
  // Keeps the keys of one send() together and guards session_ and high_surrogate_.
  std::mutex mutex_;
  std::string session_;
  std::optional<char16_t> high_surrogate_;
};

}  // namespace

// The folder is made before the session starts, because start_session() saves the restore token as
// its last step.
Result<std::unique_ptr<KeyInputSender>> open_portal_key_input(const fs::path& data_folder) {
  auto client = PortalClient::connect();
  TRY(client);
  if (auto created = create_parent_folders(data_folder / kRestoreTokenFile); !created) {
    return fail(AppError::internal(created.error()));
  }
  auto keys = std::make_unique<PortalKeyInput>(std::move(*client), data_folder / kRestoreTokenFile);
  TRY(keys->start_session());
  return std::unique_ptr<KeyInputSender>(std::move(keys));
}

}  // namespace zarvo::platform
