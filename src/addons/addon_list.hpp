#pragma once
// The add-on folder as the pages list it: one row per folder whose manifest
// is accepted and bears the folder's name, and the starts of the enabled
// add-ons.

#include <asio.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addons/addon_host.hpp"
#include "addons/addon_manifest.hpp"
#include "core/app_state.hpp"
#include "core/config/settings.hpp"

namespace zarvo::addons {

inline constexpr std::uintmax_t kIconByteLimit = 262144;

struct AddonInfo {
  AddonManifest manifest;
  std::string path;
  bool enabled = false;
  bool running = false;
  std::optional<std::string> problem;
  std::optional<std::string> icon_data;
  std::optional<std::string> source;
  std::optional<std::string> package_sha256;
};

// Sorted by name (UTF-8 bytes, stable). Never fails.
asio::awaitable<std::vector<AddonInfo>> scan_addon_folder(std::shared_ptr<AddonHost> host,
                                                          core::AddonSettings settings);
std::string serialize_addon_list(const std::vector<AddonInfo>& rows);

// "data:image/...;base64,..." for an svg or png icon of at most 256 KiB.
std::optional<std::string> icon_data_address(const std::filesystem::path& folder, const std::string& icon);

// Told of each enabled add-on that would not start, such as one whose
// manifest became unreadable.
using StartFailed = std::function<void(const std::string& id, const AppError& error)>;

// Starts every enabled add-on that does not run; a failure is logged, told to
// `failed` and the next one follows. The caller holds the host's
// installation lock.
asio::awaitable<void> start_enabled_addons(std::shared_ptr<AddonHost> host, core::AddonSettings settings,
                                           StartFailed failed = {});
asio::awaitable<void> addon_startup_task(std::shared_ptr<AddonHost> host, std::shared_ptr<core::AppState> state,
                                         StartFailed failed);

}  // namespace zarvo::addons
