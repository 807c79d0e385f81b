/*
 * Takes a downloaded package from bytes in memory to an executable file in two separate steps.
 * verify_package unwraps the outer base64 of key and signature and hands the rest to the minisign
 * check. write_private_package checks no signature itself, so verify_package has to succeed first.
 */
#include "core/update/package_staging.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/base64.hpp"
#include "base/environment.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"
#include "base/unique_fd.hpp"
#include "core/update/minisign.hpp"

namespace zarvo::core::update {
namespace {

namespace fs = std::filesystem;

// The precise reason goes to the log only; the returned error carries the same fixed text for
// every cause.
AppError signature_failure(const std::string& reason) {
  log::warn(kUpdateCommandLogTarget, "Signatur des Aktualisierungspakets nicht gültig", {{"fehler", reason}});
  return AppError(ErrorKind::update, std::string(kSignatureInvalidText));
}

AppError os_failure(std::string_view what, int code) {
  return AppError(ErrorKind::update, std::string(what) + ": " + os_error_text(code));
}

}  // namespace

// Only names a folder; write_private_package creates it if it is missing.
std::optional<fs::path> private_update_root() {
  if (auto runtime_dir = environment_path("XDG_RUNTIME_DIR")) return runtime_dir;
  if (auto cache = environment_path("XDG_CACHE_HOME")) return cache;
  if (auto home = environment_path("HOME")) return *home / ".cache";
  return std::nullopt;
}

Result<void> verify_package(std::string_view package, std::string_view signature, std::string_view public_key) {
  const auto key_text = base64_decode(public_key);
  if (!key_text) return fail(signature_failure("Der öffentliche Schlüssel ist kein base64-Text."));
  const auto key = parse_public_key(*key_text);
  if (!key) return fail(signature_failure(key.error().detail()));
  const auto signature_text = base64_decode(signature);
  if (!signature_text) return fail(signature_failure("Die Signatur ist kein base64-Text."));
  if (auto verified = verify_minisign(package, *signature_text, *key); !verified) {
    return fail(signature_failure(verified.error().detail()));
  }
  return {};
}

Result<fs::path> write_private_package(const fs::path& root, std::string_view package) {
  std::error_code ignored;
  // An error is ignored here because mkdtemp then fails as well and reports it through errno.
  fs::create_directories(root, ignored);
  std::string pattern = (root / "zarvo-voice-update-XXXXXX").string();
  // mkdtemp replaces the X's in place, so from here on `pattern` is the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) return fail(os_failure("Kein privater Ordner für das Paket", errno));
  const fs::path file = fs::path(pattern) / "zarvo-voice-installer";
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700));
  if (!fd) return fail(os_failure("Das Paket liess sich nicht anlegen", errno));
  auto written = write_all(fd.get(), package);
  // Closed by hand because a write error may surface only at close. An earlier write error is
  // kept, as it is the first cause.
  if (auto closed = fd.close(); !closed && written) written = closed;
  if (!written) {
    fs::remove_all(pattern, ignored);
    return fail(os_failure("Das Paket liess sich nicht schreiben", written.error()));
  }
  return file;
}

}  // namespace zarvo::core::update
