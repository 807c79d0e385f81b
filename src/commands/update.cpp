/*
 * Both commands fetch the manifest and compare it with the running version through run_check. An
 * installation repeats that check instead of relying on an earlier reply, then downloads the
 * package, verifies its signature, writes it to a private folder and starts it. The first failing
 * step ends the command, so the launcher is reached only after the signature check has passed.
 */
#include "commands/update.hpp"

#include <string>
#include <vector>

#include "base/detached_program.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"
#include "base/own_switches.hpp"
#include "base/result.hpp"
#include "core/update/package_staging.hpp"
#include "core/update/release_info.hpp"

namespace zarvo::commands {
namespace {
AppError manifest_failure(const core::update::ManifestError& error) {
  if (error.failure == core::update::ManifestFailure::unusable) return AppError(ErrorKind::update_unreachable);
  return AppError(ErrorKind::update, "Für „" + error.text + "“ wird keine Fassung angeboten.");
}

// The result has two layers: an error means the check itself failed, while a success holding
// nullopt means there is no newer version. Callers therefore test twice, first with TRY and then
// with *record.
Result<std::optional<core::update::UpdateRecord>> run_check(const UpdateContext& context) {
  auto manifest = context.transport.fetch_manifest();
  TRY(manifest);
  auto record = core::update::read_manifest(*manifest, context.current_version);
  if (!record) return fail(manifest_failure(record.error()));
  return std::move(*record);
}

std::string progress_json(std::uint64_t done, std::optional<std::uint64_t> total) {
  json::Writer payload;
  payload.begin_object();
  payload.member("doneBytes", done);
  payload.member("totalBytes", total);
  payload.end_object();
  return payload.take();
}

}  // namespace

Result<std::string> check_update(const UpdateContext& context) {
  auto record = run_check(context);
  TRY(record);
  if (!*record) {
    log::debug(kUpdateCommandLogTarget, "Keine neuere Fassung", {{"version", context.current_version}});
  } else {
    log::info(kUpdateCommandLogTarget, "Aktualisierung gefunden",
              {{"von", (*record)->current_version}, {"auf", (*record)->version}});
  }
  return core::update::update_check_json(context.current_version, *record);
}

Result<void> install_update(const InstallContext& context, const core::AppState& state) {
  const auto session = state.session_status.read().state;
  // A successful launch ends the program, which would cut off a running dictation.
  if (session != core::SessionState::idle && session != core::SessionState::error) {
    return fail(AppError(ErrorKind::update_busy));
  }
  auto record = run_check(context.update);
  TRY(record);
  if (!*record) return fail(AppError(ErrorKind::update, "Es liegt keine neuere Fassung vor."));
  log::info(kUpdateCommandLogTarget, "Aktualisierung wird geladen", {{"version", (*record)->version}});

  // The transport reports the size of each piece, the page wants the running sum: pieces of 100
  // and 50 bytes send 100 and then 150.
  std::uint64_t done = 0;
  auto package = context.update.transport.download((*record)->url, [&](std::size_t chunk, auto total) {
    done += chunk;
    (void)context.events.emit("update_progress", progress_json(done, total));
  });
  TRY(package);
  log::info(kUpdateCommandLogTarget, "Aktualisierung geladen, der Installer wird gestartet");

  // Checked on the bytes in memory, before anything is written, so a package with a wrong
  // signature is not put on the disk.
  if (auto verified = core::update::verify_package(*package, (*record)->signature, context.public_key); !verified) {
    return verified;
  }
  if (!context.private_root) {
    return fail(AppError(ErrorKind::update, "Es gibt keinen privaten Ordner für das Paket."));
  }
  // Writes the very bytes that were verified; nothing is downloaded again in between.
  auto installer = core::update::write_private_package(*context.private_root, *package);
  TRY(installer);
  return context.launcher.launch(*installer);
}

Result<void> SpawningLauncher::launch(const std::filesystem::path& installer) {
  // The list holds the installer's path alone, without arguments. The program's own switches are
  // taken out of the environment, because a child process would otherwise inherit them.
  const auto started = start_detached_program({installer.string()}, environment_without_own_switches());
  if (!started) {
    return fail(
        AppError(ErrorKind::update, "Der Installer liess sich nicht starten: " + os_error_text(started.error())));
  }
  return {};
}

}  // namespace zarvo::commands
