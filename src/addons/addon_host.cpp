/*
 * Runs add-ons as child processes and exchanges single lines with them over pipes. A start reads
 * the manifest, launches the program and enters it in the table only once "init" is answered;
 * requests and events then look it up there, and a stop takes it out before asking it to shut
 * down. One table lock is held through each request and its reply, so exchanges never interleave
 * and a table entry cannot vanish while a coroutine waits on it. A process whose connection is
 * marked broken is killed and removed under that same lock.
 */
#include "addons/addon_host.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include <system_error>

#include <fmt/format.h>

#include "addons/request_settings.hpp"
#include "base/child_process.hpp"
#include "base/identifying.hpp"
#include "base/json_reader.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/runtime/runtime.hpp"
#include "base/text.hpp"

namespace zarvo::addons {

using namespace asio::experimental::awaitable_operators;
namespace fs = std::filesystem;

struct AddonProcess {
  ChildProcess child;
  ChildInput input;
  ChildLineReader output;
  AddonManifest manifest;
  // Replies are matched to requests by this number. The shutdown line uses the current value
  // without advancing it, as no request follows.
  std::uint64_t next_id = 1;
  // Half a request in its input, a line its output cannot go on from, or
  // an output that ended: no later request can work, so the add-on is
  // stopped and, no longer running, started again by the next sync.
  bool broken = false;
};

namespace {

constexpr std::chrono::milliseconds kExitPoll{20};

// The settings file is written by this program, so its text always parses;
// anything else counts as no stored values.
std::optional<nlohmann::json> config_entry(const AddonConfig& config, const std::string& id) {
  const auto found = config.find(id);
  if (found == config.end()) return std::nullopt;
  auto value = json::read_json_text(found->second.compact);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// A null pointer stands for "nothing stored". Otherwise the pointer leads into the local `stored`,
// so it is good only for the length of the call.
nlohmann::json settings_for(const AddonManifest& manifest, const AddonConfig& config, const std::string& id) {
  const auto stored = config_entry(config, id);
  return build_request_settings(manifest.settings, stored ? &*stored : nullptr);
}

AppError time_out(std::string_view id, std::string_view event) {
  return addon_error(fmt::format("Das Add-on {} hat auf „{}“ nicht rechtzeitig geantwortet.", id, event));
}

AppError not_running(std::string_view id) { return addon_error(fmt::format("Das Add-on {} läuft nicht.", id)); }

// One deadline covers writing the request and reading its reply, so an
// add-on that stops reading its input cannot hold the table lock either.
asio::awaitable<Result<AddonReply>> send_addon_request(AddonProcess& process, std::string_view id,
                                                       std::string_view event, const nlohmann::json& settings,
                                                       const nlohmann::json* payload) {
  // The number is used up even if the exchange fails: when request 3 times out and its reply
  // arrives during request 4, the numbers differ and the late reply is not taken for the new one.
  const std::uint64_t number = process.next_id++;
  const auto line = request_line(number, event, settings, payload);
  // Created once and never reset, so an add-on that keeps printing unrelated lines cannot prolong
  // the exchange.
  asio::steady_timer deadline(co_await asio::this_coro::executor, kReplyTimeout);
  // Whichever finishes first cancels the other; index 1 means that the timer won.
  auto written = co_await (process.input.write(line) || deadline.async_wait(asio::use_awaitable));
  if (written.index() == 1) {
    process.broken = true;
    co_return fail(time_out(id, event));
  }
  if (auto& outcome = std::get<0>(written); !outcome) {
    process.broken = true;
    co_return fail(addon_error("Das Add-on nimmt nichts mehr entgegen: " + outcome.error().detail()));
  }
  for (;;) {
    // A reply that comes too late is passed over by its number next time.
    auto read = co_await (process.output.next_line() || deadline.async_wait(asio::use_awaitable));
    // Unlike a time-out while writing, this leaves `broken` unset: the request went out whole, so
    // the pipes are still usable.
    if (read.index() == 1) co_return fail(time_out(id, event));
    auto& next = std::get<0>(read);
    // One line that is not UTF-8 fails this exchange only; the add-on stays.
    if ((!next && process.output.spent()) || (next && !*next)) process.broken = true;
    if (!next) co_return fail(addon_error("Die Ausgabe des Add-ons brach ab: " + next.error().detail()));
    if (!*next) co_return fail(addon_error("Das Add-on hat sich beendet."));
    const std::string trimmed(text::trim(**next));
    // Only a reply to this number ends the loop. It may itself carry an error, which reaches the
    // caller without marking the connection broken.
    auto reply = read_reply_line(trimmed, number);
    if (std::holds_alternative<NotJson>(reply)) {
      log::debug(kAddonHostLogTarget, identifying(trimmed));
    } else if (std::holds_alternative<OtherJson>(reply)) {
      log::debug(kAddonHostLogTarget, identifying(trimmed));
    } else {
      co_return std::move(std::get<Result<AddonReply>>(reply));
    }
  }
}

// Takes the reader and the id by value because it is spawned on its own and outlives the launch
// that started it. Reading also keeps the add-on from blocking on a full error pipe.
asio::awaitable<void> forward_error_output(ChildLineReader error_output, std::string id) {
  for (;;) {
    auto line = co_await error_output.next_line();
    if (!line || !*line) co_return;
    log::debug(kAddonHostLogTarget, identifying(**line), {{"addon", id}});
  }
}

// With the error code overload, a path that cannot be examined counts as no program instead of
// throwing.
bool is_program_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Checks before the first wait, so a child that has already ended costs no delay. `waited` adds up
// poll steps, not clock time: with a limit of 50 ms the checks fall at 0, 20, 40 and 60 ms, and
// the last one gives up.
asio::awaitable<bool> ended_within(ChildProcess& child, std::chrono::milliseconds limit) {
  asio::steady_timer poll(co_await asio::this_coro::executor);
  for (auto waited = std::chrono::milliseconds::zero();; waited += kExitPoll) {
    // A query that fails counts as ended too, so the caller does not go on to kill.
    const auto ended = child.has_ended();
    if (!ended || *ended) co_return true;
    if (waited >= limit) co_return false;
    poll.expires_after(kExitPoll);
    co_await poll.async_wait(asio::use_awaitable);
  }
}

}  // namespace

AddonHost::AddonHost(asio::any_io_executor executor, fs::path folder, AddonNetwork network)
    : executor_(std::move(executor)), folder_(std::move(folder)), network_(std::move(network)) {}

// Defined here because deleting an AddonProcess needs its full type, which only this file has.
AddonHost::~AddonHost() = default;

// Only starts the program and collects its pipes; sending "init" and entering the process in the
// table are left to the caller, who holds the lock.
asio::awaitable<Result<std::unique_ptr<AddonProcess>>> AddonHost::launch(const std::string& id, const fs::path& folder,
                                                                         AddonManifest manifest) {
  const auto program = folder / manifest.entry;
  if (!is_program_file(program))
    co_return fail(addon_error(fmt::format("Die Programmdatei {} fehlt.", manifest.entry)));
  ChildOptions options{.program = program,
                       .arguments = {std::string(kAddonArgument), std::to_string(kAddonFormatVersion)},
                       .working_folder = folder,
                       .input = ChildStream::pipe,
                       .output = ChildStream::pipe,
                       .error = ChildStream::pipe};
  auto child = ChildProcess::start(executor_, options);
  if (!child) co_return fail(addon_error("Das Add-on liess sich nicht starten: " + child.error().detail()));
  auto input = child->take_input();
  if (!input) co_return fail(addon_error("Keine Eingabe zum Add-on"));
  auto output = child->take_output();
  if (!output) co_return fail(addon_error("Keine Ausgabe vom Add-on"));
  // Error output serves the log alone, so its absence does not fail the launch, unlike the other
  // two pipes.
  if (auto error_output = child->take_error())
    runtime::spawn(executor_, forward_error_output(std::move(*error_output), id));
  co_return std::make_unique<AddonProcess>(
      AddonProcess{std::move(*child), std::move(*input), std::move(*output), std::move(manifest)});
}

// The id, manifest and settings are dealt with before locking, so a bad add-on fails without
// holding up the others. Settings and version must be taken before the manifest is moved into the
// launch.
asio::awaitable<Result<void>> AddonHost::start_addon_process(std::string id, core::AddonSettings settings) {
  auto folder = check_addon_id(folder_, id);
  CO_TRY(folder);
  auto manifest = read_addon_manifest(*folder / kManifestFileName);
  CO_TRY(manifest);
  const auto request_settings = settings_for(*manifest, settings.config, id);
  const std::string version = manifest->version;

  auto guard = co_await table_lock_.lock();
  // Checked under the lock, so two starts of the same id cannot both launch it; the second one
  // succeeds without doing anything.
  if (processes_.contains(id)) co_return Result<void>{};
  auto launched = co_await launch(id, *folder, std::move(*manifest));
  CO_TRY(launched);
  log::info(kAddonHostLogTarget, "Add-on gestartet", {{"addon", id}, {"fassung", version}});
  // The lock stays held until "init" is answered: no event may overtake it.
  auto init = co_await send_addon_request(**launched, id, kInitEvent, request_settings, nullptr);
  if (init) {
    processes_.emplace(id, std::move(*launched));
    co_return Result<void>{};
  }
  // The process never entered the table, so no one else can reach it, and the slow ending need not
  // block other add-ons.
  guard.release();
  co_await end_process(std::move(*launched), id);
  co_return fail(std::move(init.error()));
}

// Expects a process already out of the table. The write and the exit each get their own grace
// period, so this can take about twice kShutdownGrace. A failed write is ignored, since the kill
// below covers an add-on that never got the line.
asio::awaitable<void> AddonHost::end_process(std::unique_ptr<AddonProcess> process, const std::string& id) {
  asio::steady_timer limit(co_await asio::this_coro::executor, kShutdownGrace);
  const auto line = shutdown_line(process->next_id);
  (void)co_await (process->input.write(line) || limit.async_wait(asio::use_awaitable));
  if (co_await ended_within(process->child, kShutdownGrace)) {
    log::info(kAddonHostLogTarget, "Add-on beendet", {{"addon", id}});
  } else {
    process->child.kill();
    log::info(kAddonHostLogTarget, "Add-on abgebrochen, es hat nicht von selbst geendet", {{"addon", id}});
  }
}

asio::awaitable<void> AddonHost::stop_addon_process(std::string id) {
  auto guard = co_await table_lock_.lock();
  const auto found = processes_.find(id);
  if (found == processes_.end()) co_return;
  auto process = std::move(found->second);
  // Erased before the lock is released, so no request can find an add-on that is being shut down.
  processes_.erase(found);
  guard.release();
  co_await end_process(std::move(process), id);
}

// Waits for any exchange in progress, so during a start it answers only after "init" is settled.
asio::awaitable<bool> AddonHost::is_addon_running(std::string id) {
  auto guard = co_await table_lock_.lock();
  co_return processes_.contains(id);
}

asio::awaitable<Result<AddonReply>> AddonHost::request(std::string id, std::string event, AddonConfig config,
                                                       std::optional<nlohmann::json> payload) {
  auto guard = co_await table_lock_.lock();
  const auto found = processes_.find(id);
  if (found == processes_.end()) co_return fail(not_running(id));
  auto& process = *found->second;
  // Built anew for each request, so changed values reach a running add-on without a restart; the
  // manifest stays the one read at its start.
  const auto settings = settings_for(process.manifest, config, id);
  auto reply = co_await send_addon_request(process, id, event, settings, payload ? &*payload : nullptr);
  if (!reply && process.broken) stop_broken(found, reply.error());
  co_return reply;
}

// The caller must hold the table lock. It kills without a shutdown line or any waiting, and logs
// first because the id lives in the erased entry. Afterwards the iterator and references into the
// entry are invalid.
void AddonHost::stop_broken(Processes::iterator found, const AppError& error) {
  log::warn(kAddonHostLogTarget, "Add-on gestoppt, seine Verbindung ist gestört",
            {{"addon", found->first}, {"error", error}});
  found->second->child.kill();
  processes_.erase(found);
}

asio::awaitable<std::optional<std::string>> AddonHost::deliver_event(std::string event, core::AddonSettings settings,
                                                                     std::optional<std::string> payload_json) {
  std::optional<nlohmann::json> payload;
  if (payload_json) {
    auto reader = json::Reader::from_text(*payload_json);
    // A payload that does not parse is dropped, and the event still goes out without one.
    if (nlohmann::json value; reader.read_value(value) && reader.finish()) payload = std::move(value);
  }
  std::optional<std::string> mode;
  // Held for the whole round, so the waits add up: three silent listeners take three times
  // kReplyTimeout.
  auto guard = co_await table_lock_.lock();
  for (auto found = processes_.begin(); found != processes_.end();) {
    auto& [id, process] = *found;
    if (std::ranges::find(process->manifest.events, event) == process->manifest.events.end()) {
      ++found;
      continue;
    }
    const auto request_settings = settings_for(process->manifest, settings.config, id);
    auto reply = co_await send_addon_request(*process, id, event, request_settings, payload ? &*payload : nullptr);
    if (!reply) {
      log::warn(kAddonHostLogTarget, "Add-on hat nicht reagiert",
                {{"addon", id}, {"ereignis", event}, {"error", reply.error()}});
      if (process->broken) {
        // The increment steps past the entry before it is erased; `id` and `process` refer into
        // that entry and must not be used after this.
        stop_broken(found++, reply.error());
        continue;
      }
    } else if (!mode) {
      // Once set, the mode is not replaced, yet the remaining listeners still get the event.
      mode = std::move(reply->mode);
    }
    ++found;
  }
  co_return mode;
}

}  // namespace zarvo::addons
