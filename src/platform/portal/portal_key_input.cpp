#include "platform/portal/portal_key_input.hpp"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/read_file.hpp"
#include "platform/portal/portal_client.hpp"

namespace zarvo::platform {
namespace {

namespace fs = std::filesystem;

// The desktop's consent dialog may take the user a while.
constexpr std::chrono::minutes kConsentPatience{2};
constexpr std::uint32_t kKeyboardDevice = 1;
// Kept until the user revokes it, across restarts of the program.
constexpr std::uint32_t kPersistUntilRevoked = 2;

struct KeysymOf {
  std::uint16_t virtual_key;
  std::uint32_t keysym;
};

constexpr std::array<KeysymOf, 32> kKeysyms{{
    {0x08, 0xff08}, {0x09, 0xff09}, {0x0D, 0xff0d}, {0x10, 0xffe1}, {0x11, 0xffe3}, {0x12, 0xffe9}, {0x13, 0xff13},
    {0x14, 0xffe5}, {0x1B, 0xff1b}, {0x20, 0x0020}, {0x21, 0xff55}, {0x22, 0xff56}, {0x23, 0xff57}, {0x24, 0xff50},
    {0x25, 0xff51}, {0x26, 0xff52}, {0x27, 0xff53}, {0x28, 0xff54}, {0x2D, 0xff63}, {0x2E, 0xffff}, {0x5B, 0xffeb},
    {0x5C, 0xffec}, {0x5D, 0xff67}, {0xA0, 0xffe1}, {0xA1, 0xffe2}, {0xA2, 0xffe3}, {0xA3, 0xffe4}, {0xA4, 0xffe9},
    {0xA5, 0xffea}, {0x90, 0xff7f}, {0x91, 0xff14}, {0x2C, 0xff61},
}};

void add_text(GVariantBuilder& builder, const char* key, const std::string& value) {
  g_variant_builder_add(&builder, "{sv}", key, g_variant_new_string(value.c_str()));
}

GVariantBuilder options_with(const std::string& token) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  add_text(options, "handle_token", token);
  return options;
}

AppError refused(std::string_view step, std::uint32_t code) {
  return AppError::internal(code == 1 ? fmt::format("{}: der Nutzer hat abgelehnt", step)
                                      : fmt::format("{}: das Portal meldet einen Fehler ({})", step, code));
}

class PortalKeyInput final : public KeyInputSender {
 public:
  PortalKeyInput(std::unique_ptr<PortalClient> client, fs::path token_file)
      : client_(std::move(client)), token_file_(std::move(token_file)) {}

  Result<void> start_session() {
    const std::string token = client_->new_token();
    GVariantBuilder options = options_with(token);
    add_text(options, "session_handle_token", client_->new_token());
    auto created = client_->request(kRemoteDesktopInterface, "CreateSession", g_variant_new("(a{sv})", &options), token,
                                    kConsentPatience);
    if (!created) return fail(created.error());
    if (created->code != 0) return fail(refused("CreateSession", created->code));
    session_ = dictionary_text(created->results.get(), "session_handle");
    if (session_.empty()) return fail(AppError::internal("CreateSession: keine Sitzung in der Antwort"));

    const std::string select_token = client_->new_token();
    GVariantBuilder select = options_with(select_token);
    g_variant_builder_add(&select, "{sv}", "types", g_variant_new_uint32(kKeyboardDevice));
    g_variant_builder_add(&select, "{sv}", "persist_mode", g_variant_new_uint32(kPersistUntilRevoked));
    const auto stored = read_regular_file(token_file_);
    if (stored && !stored->empty()) add_text(select, "restore_token", *stored);
    auto selected =
        client_->request(kRemoteDesktopInterface, "SelectDevices", g_variant_new("(oa{sv})", session_.c_str(), &select),
                         select_token, kConsentPatience);
    if (!selected) return fail(selected.error());
    if (selected->code != 0) return fail(refused("SelectDevices", selected->code));

    const std::string start_token = client_->new_token();
    GVariantBuilder start = options_with(start_token);
    auto started =
        client_->request(kRemoteDesktopInterface, "Start", g_variant_new("(osa{sv})", session_.c_str(), "", &start),
                         start_token, kConsentPatience);
    if (!started) return fail(started.error());
    if (started->code != 0) return fail(refused("Start", started->code));
    guint32 devices = 0;
    (void)g_variant_lookup(started->results.get(), "devices", "u", &devices);
    if ((devices & kKeyboardDevice) == 0) return fail(AppError::internal("Start: das Portal gab keine Tastatur frei"));
    tap_shift();
    keep_restore_token(dictionary_text(started->results.get(), "restore_token"));
    log::info(kSendInputLogTarget, "Tastatur des Portals bereit",
              {{"sitzung", session_}, {"wiederhergestellt", stored && !stored->empty()}});
    return {};
  }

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
    for (const guint32 state : {1U, 0U}) {
      GVariantBuilder none;
      g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
      auto sent = client_->call(kRemoteDesktopInterface, "NotifyKeyboardKeycode",
                                g_variant_new("(oa{sv}iu)", session_.c_str(), &none, kShiftKeycode, state));
      if (!sent)
        log::debug(kSendInputLogTarget, "Umschalttaste vom Portal nicht angenommen", {{"error", sent.error()}});
    }
  }

  // A session the desktop ended (the user revoked it, the desktop restarted)
  // is opened once more before the key counts as not taken.
  bool notify(std::uint32_t keysym, bool pressed) {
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

  void keep_restore_token(const std::string& token) {
    if (token.empty()) return;
    auto saved = save_file_atomically(token_file_, token);
    std::error_code ignored;
    if (saved) fs::permissions(token_file_, fs::perms::owner_read | fs::perms::owner_write, ignored);
    if (!saved) log::warn(kSendInputLogTarget, "Freigabe des Portals nicht gespeichert", {{"error", saved.error()}});
  }

  std::unique_ptr<PortalClient> client_;
  fs::path token_file_;
  std::mutex mutex_;
  std::string session_;
  std::optional<char16_t> high_surrogate_;
};

}  // namespace

std::uint32_t keysym_for_virtual_key(std::uint16_t virtual_key) {
  if (virtual_key >= '0' && virtual_key <= '9') return virtual_key;
  if (virtual_key >= 'A' && virtual_key <= 'Z') return virtual_key - 'A' + 'a';
  if (virtual_key >= 0x70 && virtual_key <= 0x87) return 0xffbe + (virtual_key - 0x70);  // F1 ..
  for (const auto& entry : kKeysyms) {
    if (entry.virtual_key == virtual_key) return entry.keysym;
  }
  return 0;
}

std::uint32_t keysym_for_character(char32_t code_point) {
  if (code_point == '\n' || code_point == '\r') return 0xff0d;
  if (code_point == '\t') return 0xff09;
  if (code_point == '\b') return 0xff08;
  // Latin-1 has keysyms of its own value; everything else the Unicode range.
  if ((code_point >= 0x20 && code_point <= 0x7e) || (code_point >= 0xa0 && code_point <= 0xff)) return code_point;
  return 0x01000000 + code_point;
}

Result<std::unique_ptr<KeyInputSender>> open_portal_key_input(const fs::path& data_folder) {
  auto client = PortalClient::connect();
  if (!client) return fail(client.error());
  if (auto created = create_parent_folders(data_folder / kRestoreTokenFile); !created) {
    return fail(AppError::internal(created.error()));
  }
  auto keys = std::make_unique<PortalKeyInput>(std::move(*client), data_folder / kRestoreTokenFile);
  if (auto started = keys->start_session(); !started) return fail(started.error());
  return std::unique_ptr<KeyInputSender>(std::move(keys));
}

}  // namespace zarvo::platform
