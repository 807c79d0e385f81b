/*
 * Works out a model's state from file lengths and a small check mark beside the model, so asking
 * for it never hashes the model itself. `model_info` compares the length with the catalogue size
 * first, reads the mark only when they agree, and looks for a ".part" file only when the full file
 * yields no length. Rejected preinstalled copies are not recorded on disk: they sit in a
 * process-wide set behind a mutex, which `preinstalled_model_path` consults on each lookup that
 * gets past the size check.
 */
#include "speech/models/model_files.hpp"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "base/atomic_file.hpp"
#include "base/os_error.hpp"
#include "base/read_file.hpp"
#include "base/text.hpp"

namespace zarvo::speech {
namespace {

// A missing file and one whose status or size cannot be read both give nullopt, so callers treat
// them alike; an empty file gives 0.
std::optional<std::uint64_t> file_length(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// A check mark is a digest with perhaps a line end; anything longer than
// this cannot hold one.
constexpr std::size_t kMaxCheckMark = 4096;

// Compares the mark with the catalogue digest, not with the model's bytes: once a row's digest
// changes, the old mark stops holding and the model falls back to unverified.
bool check_mark_holds(const std::filesystem::path& mark, const ModelEntry& entry) {
  const auto content = read_regular_file(mark, kMaxCheckMark);
  if (!content || !zarvo::text::is_valid_utf8(*content)) return false;
  return digest_matches(zarvo::text::trim(*content), entry.sha256);
}

struct RejectedCopies {
  std::mutex mutex;
  std::set<std::filesystem::path> copies;
};

// The function-local static is built once, on first use, even when several threads arrive
// together; its contents need the mutex.
RejectedCopies& rejected_copies() {
  static RejectedCopies rejected;
  return rejected;
}

bool is_rejected(const std::filesystem::path& copy) {
  auto& rejected = rejected_copies();
  std::lock_guard lock(rejected.mutex);
  return rejected.copies.contains(copy);
}

}  // namespace

std::string_view model_state_word(ModelState state) {
  switch (state) {
    case ModelState::partial: return "partial";
    case ModelState::unverified: return "unverified";
    case ModelState::ready: return "ready";
    case ModelState::damaged: return "damaged";
    case ModelState::missing: break;
  }
  return "missing";
}

std::filesystem::path check_mark_path(const std::filesystem::path& models_dir, const ModelEntry& entry) {
  return models_dir / (entry.file_name + ".sha256");
}

Result<void> write_check_mark(const std::filesystem::path& models_dir, const ModelEntry& entry) {
  if (auto saved = save_file_atomically(check_mark_path(models_dir, entry), entry.sha256); !saved) {
    return fail(AppError::internal("Prüfmarke nicht schreibbar: " + saved.error()));
  }
  return {};
}

Result<void> remove_check_mark(const std::filesystem::path& models_dir, const ModelEntry& entry) {
  // ENOENT counts as success, so removing a mark twice is harmless.
  if (::unlink(check_mark_path(models_dir, entry).c_str()) == 0 || errno == ENOENT) return {};
  return fail(AppError::internal("Löschen fehlgeschlagen: " + os_error_text(errno)));
}

void reject_preinstalled_copy(const std::filesystem::path& copy) {
  auto& rejected = rejected_copies();
  std::lock_guard lock(rejected.mutex);
  rejected.copies.insert(copy);
}

std::optional<std::filesystem::path> preinstalled_model_path(const ModelFolders& folders, const ModelEntry& entry) {
  if (!folders.preinstalled_dir) return std::nullopt;
  auto path = *folders.preinstalled_dir / entry.file_name;
  // An absent copy is turned away here too, since an empty optional never equals a size.
  if (file_length(path) != entry.size_bytes) return std::nullopt;
  if (is_rejected(path)) return std::nullopt;
  return path;
}

ModelInfo model_info(const ModelFolders& folders, const ModelEntry& entry) {
  ModelInfo info{entry, ModelState::missing, 0, {}, false};
  if (folders.models_dir.empty()) {  // no data folder: nothing is looked up in the working folder
    info.bundled = preinstalled_model_path(folders, entry).has_value();
    return info;
  }
  const auto model_path = folders.models_dir / entry.file_name;
  info.path = text::valid_utf8(model_path.native());

  if (const auto length = file_length(model_path)) {
    info.bytes_on_disk = *length;
    // Size outranks the mark: with a catalogue size of 1000, a file of 999 bytes is damaged even
    // if its mark still holds.
    if (*length != entry.size_bytes) {
      info.state = ModelState::damaged;
    } else {
      info.state = check_mark_holds(check_mark_path(folders.models_dir, entry), entry) ? ModelState::ready
                                                                                       : ModelState::unverified;
    }
  } else if (const auto partial = file_length(folders.models_dir / (entry.file_name + ".part"))) {
    info.bytes_on_disk = *partial;
    // An empty ".part" file holds nothing to resume, so it reads as missing.
    info.state = *partial > 0 ? ModelState::partial : ModelState::missing;
  }
  // A ready model skips the preinstalled lookup and is never reported as bundled.
  info.bundled = info.state != ModelState::ready && preinstalled_model_path(folders, entry).has_value();
  return info;
}

}  // namespace zarvo::speech
