/*
 * Runs the add-on commands as coroutines between the stored settings, the add-on folder and the
 * add-on host. Syncing, installing and uninstalling take the host's installation lock first and
 * hold it to their end, so they run one after another; the other commands do not take it. Those
 * three also finish with a new folder scan, so their reply shows the state they left behind.
 */
#include "commands/addons.hpp"

#include "addons/addon_install.hpp"
#include "addons/addon_list.hpp"
#include "addons/addon_source.hpp"
#include "addons/addon_view.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "core/config/settings_file.hpp"

namespace zarvo::commands {
namespace {

// Returns a copy of the section, which a coroutine can keep across its suspensions while other
// commands change the settings.
core::AddonSettings addon_settings(const core::AppState& state) {
  return state.settings.read([](const core::Settings& settings) { return settings.addons; });
}

asio::awaitable<std::string> listed(AddonHostRef host, core::AddonSettings settings) {
  const auto rows = co_await addons::scan_addon_folder(std::move(host), std::move(settings));
  co_return addons::serialize_addon_list(rows);
}

// The section is changed in place under the write lock, so a change another
// command makes at the same time is never overwritten by an older copy. The
// settings rules do not look into this section, so the record stays valid.
template <class Change>
void update_addon_settings(core::AppState& state, Change&& change) {
  state.settings.write([&](core::Settings& settings) { change(settings.addons); });
}

// The file is flushed to the disk: on the blocking pool.
asio::awaitable<void> persist_addon_settings(AppStateRef state) {
  // The lambda holds its own shared pointer, so the state lives as long as the work on the pool
  // does.
  auto persist = [state] { return core::persist_settings(*state); };
  if (auto saved = co_await runtime::run_blocking(std::move(persist)); !saved) {
    // Logged but not passed on: the change is already in force in memory, and the calling command
    // carries on with it.
    log::error(kAddonCommandsLogTarget, "Add-on-Einstellungen konnten nicht gespeichert werden",
               {{"error", saved.error()}});
  }
}

// Common path of drawing a page and of acting on it. The add-on receives the event together with a
// copy of the whole config section, not just the entry for `id`. The view in its reply is parsed
// and cut to the limits before it is written as JSON; the first step that fails ends the coroutine
// with its error.
asio::awaitable<Result<std::string>> view_request(AppStateRef state, AddonHostRef host, std::string id,
                                                  std::string event, std::optional<nlohmann::json> payload) {
  auto config = addon_settings(*state).config;
  auto reply = co_await host->request(std::move(id), std::move(event), std::move(config), std::move(payload));
  CO_TRY(reply);
  auto page = addons::read_view_data(reply->view);
  CO_TRY(page);
  co_return addons::serialize_view_data(addons::limit_view_data(std::move(*page)));
}

std::string json_string(std::string_view text) {
  json::Writer writer;
  writer.string(text);
  return writer.take();
}

}  // namespace

asio::awaitable<std::string> list_addons(AppStateRef state, AddonHostRef host) {
  co_return co_await listed(std::move(host), addon_settings(*state));
}

asio::awaitable<std::string> sync_addons(AppStateRef state, AddonHostRef host) {
  // The settings are read once the lock is held: an update that held it has
  // switched its add-on off, and an older copy would start the new code.
  auto installing = co_await host->installation_lock().lock();
  const auto settings = addon_settings(*state);
  const auto rows = co_await addons::scan_addon_folder(host, settings);
  // Only add-ons whose enabled flag and running state disagree are touched, so a repeated sync
  // with nothing changed starts and stops nothing.
  for (const auto& row : rows) {
    const auto& id = row.manifest.id;
    if (row.enabled && !row.running) {
      auto started = co_await host->start_addon_process(id, settings);
      // One add-on that fails to start does not keep the others from being handled.
      if (!started) {
        log::warn(kAddonCommandsLogTarget, "Add-on liess sich nicht starten",
                  {{"addon", id}, {"error", started.error()}});
      }
    } else if (!row.enabled && row.running) {
      co_await host->stop_addon_process(id);
    }
  }
  // The rows above describe the time before the starts and stops, so the folder is scanned again
  // for the reply.
  co_return co_await listed(host, settings);
}

asio::awaitable<Result<std::string>> addon_view(AppStateRef state, AddonHostRef host, std::string id) {
  std::string event("view.render");
  std::optional<nlohmann::json> no_payload;
  co_return co_await view_request(std::move(state), std::move(host), std::move(id), std::move(event),
                                  std::move(no_payload));
}

asio::awaitable<Result<std::string>> addon_view_action(AppStateRef state, AddonHostRef host, std::string id,
                                                       std::string action, std::optional<std::string> item) {
  // Both keys are present in each payload: without an item the add-on receives "item": null, not a
  // missing key.
  std::optional<nlohmann::json> payload = nlohmann::json{{"action", std::move(action)}, {"item", nullptr}};
  if (item) (*payload)["item"] = std::move(*item);
  std::string event("view.action");
  co_return co_await view_request(std::move(state), std::move(host), std::move(id), std::move(event),
                                  std::move(payload));
}

Result<std::string> parse_addon_source(std::string_view source) {
  auto parsed = addons::parse_quelle(source);
  TRY(parsed);
  // The reply is written from the parsed source, not from the text that came in.
  return json_string(addons::addon_source_text(*parsed));
}

// Answers with the newer version as a JSON string, or with null when no source is stored, the
// release names no version, or its version is not above the installed one. A manifest that cannot
// be read or a failed fetch is an error, not null.
asio::awaitable<Result<std::string>> check_addon_update(AppStateRef state, AddonHostRef host, std::string id) {
  const auto settings = addon_settings(*state);
  const auto stored = settings.sources.find(id);
  if (stored == settings.sources.end()) co_return std::string("null");
  auto source = addons::parse_quelle(stored->second);
  CO_TRY(source);
  // The id becomes part of a path, so check_addon_id has to accept it before anything is read from
  // the folder.
  auto folder = addons::check_addon_id(host->folder(), id);
  CO_TRY(folder);
  auto manifest = addons::read_addon_manifest(*folder / addons::kManifestFileName);
  CO_TRY(manifest);
  auto release = co_await addons::fetch_latest_release(std::move(*source), host->network());
  CO_TRY(release);
  // Only strictly greater counts: with 1.2.0 installed, a release 1.2.0 answers null.
  if (!release->release_version ||
      addons::compare_versions(*release->release_version, manifest->version) != std::strong_ordering::greater) {
    co_return std::string("null");
  }
  co_return json_string(*release->release_version);
}

asio::awaitable<Result<std::string>> install_addon(AppStateRef state, AddonHostRef host, std::string source) {
  auto installing = co_await host->installation_lock().lock();
  auto installed = co_await addons::install_from_source(host, std::move(source));
  CO_TRY(installed);
  const auto& id = installed->manifest.id;
  // Recorded only once the installation has succeeded. Assigning by id replaces the source of an
  // earlier installation, and check_addon_update later looks for its releases there.
  update_addon_settings(*state, [&](core::AddonSettings& section) { section.sources[id] = installed->source_text; });
  co_await persist_addon_settings(state);
  // Copied after the update, so it contains the new source. Installing leaves the enabled list as
  // it was.
  const auto settings = addon_settings(*state);
  co_await addons::start_enabled_addons(host, settings);
  co_return co_await listed(host, settings);
}

asio::awaitable<Result<std::string>> uninstall_addon(AppStateRef state, AddonHostRef host, std::string id) {
  auto removing = co_await host->installation_lock().lock();
  // A failed removal returns here, so the add-on keeps its source, enabled and config entries.
  CO_TRY(co_await addons::remove_addon(host, id));
  update_addon_settings(*state, [&](core::AddonSettings& section) {
    // Erasing an absent entry does nothing, so an add-on that was never enabled or configured
    // needs no special case. A later installation under the same id finds no old config and is not
    // enabled.
    section.sources.erase(id);
    std::erase(section.enabled, id);
    section.config.erase(id);
  });
  co_await persist_addon_settings(state);
  co_return co_await listed(host, addon_settings(*state));
}

}  // namespace zarvo::commands
