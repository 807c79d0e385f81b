#pragma once
// The running add-ons: each a child process that takes one JSON request
// line at a time on its input and answers with a reply line on its output.
// One lock over the table orders every exchange, start and stop, so the
// exchanges of all add-ons run one after the other.

#include <asio.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "addons/addon_events.hpp"
#include "addons/addon_manifest.hpp"
#include "addons/addon_network.hpp"
#include "addons/line_protocol.hpp"
#include "base/result.hpp"
#include "base/runtime/async_mutex.hpp"
#include "core/config/settings.hpp"

namespace zarvo::addons {

inline constexpr std::chrono::milliseconds kReplyTimeout{1200};
inline constexpr std::chrono::milliseconds kShutdownGrace{500};
inline constexpr std::string_view kAddonArgument = "--zarvo-voice-addon";

struct AddonProcess;
using AddonConfig = decltype(core::AddonSettings::config);

class AddonHost final : public AddonEvents {
 public:
  // `folder` is the add-on folder; nothing is created on disk.
  AddonHost(asio::any_io_executor executor, std::filesystem::path folder, AddonNetwork network = {});
  ~AddonHost() override;
  AddonHost(const AddonHost&) = delete;
  AddonHost& operator=(const AddonHost&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  const AddonNetwork& network() const { return network_; }
  // Held by an installation, a removal and the starts of enabled add-ons,
  // so that none of them sees a folder another is replacing.
  runtime::AsyncMutex& installation_lock() { return installation_lock_; }

  // Starts the add-on unless it runs; it counts as running once it has
  // answered "init", and no other request reaches it before.
  asio::awaitable<Result<void>> start_addon_process(std::string id, core::AddonSettings settings);
  // Sends the shutdown line and ends the add-on, by force after 0.5 s.
  asio::awaitable<void> stop_addon_process(std::string id);
  asio::awaitable<bool> is_addon_running(std::string id);

  // One exchange with a running add-on, whatever its events list says.
  asio::awaitable<Result<AddonReply>> request(std::string id, std::string event, AddonConfig config,
                                              std::optional<nlohmann::json> payload);

  asio::awaitable<std::optional<std::string>> deliver_event(std::string event, core::AddonSettings settings,
                                                            std::optional<std::string> payload_json) override;

 private:
  asio::awaitable<Result<std::unique_ptr<AddonProcess>>> launch(const std::string& id,
                                                                const std::filesystem::path& folder,
                                                                AddonManifest manifest);
  asio::awaitable<void> end_process(std::unique_ptr<AddonProcess> process, const std::string& id);
  using Processes = std::unordered_map<std::string, std::unique_ptr<AddonProcess>>;
  // Under the table lock: kills the add-on and takes it out of the table.
  void stop_broken(Processes::iterator found, const AppError& error);

  asio::any_io_executor executor_;
  std::filesystem::path folder_;
  AddonNetwork network_;
  runtime::AsyncMutex installation_lock_;
  runtime::AsyncMutex table_lock_;
  // Guarded by table_lock_.
  Processes processes_;
};

}  // namespace zarvo::addons
