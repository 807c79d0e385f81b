#pragma once
// The add-on commands of the pages: the list and its sync with the enabled
// add-ons, the add-on pages, sources, updates, installation and removal.
// Replies are JSON texts.

#include <asio.hpp>

#include <memory>
#include <optional>
#include <string>

#include "addons/addon_host.hpp"
#include "base/result.hpp"
#include "core/app_state.hpp"

namespace zarvo::commands {

using AddonHostRef = std::shared_ptr<addons::AddonHost>;
using AppStateRef = std::shared_ptr<core::AppState>;

asio::awaitable<std::string> list_addons(AppStateRef state, AddonHostRef host);
asio::awaitable<std::string> sync_addons(AppStateRef state, AddonHostRef host);
asio::awaitable<Result<std::string>> addon_view(AppStateRef state, AddonHostRef host, std::string id);
asio::awaitable<Result<std::string>> addon_view_action(AppStateRef state, AddonHostRef host, std::string id,
                                                       std::string action, std::optional<std::string> item);
Result<std::string> parse_addon_source(std::string_view source);
asio::awaitable<Result<std::string>> check_addon_update(AppStateRef state, AddonHostRef host, std::string id);
asio::awaitable<Result<std::string>> install_addon(AppStateRef state, AddonHostRef host, std::string source);
asio::awaitable<Result<std::string>> uninstall_addon(AppStateRef state, AddonHostRef host, std::string id);

}  // namespace zarvo::commands
