/*
 * Holds the telemetry data in memory and writes the whole of it to its file after each accepted
 * change. Changes go through change_and_save, which alters the data under the data lock and then
 * saves, either at once or through the queue set by save_on. Readers get copies made under the
 * same lock. The upload works on such copies and reports back with the id it used, so a result for
 * an id that is gone changes nothing.
 */
#include "telemetry/telemetry_state.hpp"

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/log.hpp"
#include "base/read_file.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "platform/data_folders.hpp"
#include "telemetry/installation_id.hpp"

namespace zarvo::telemetry {

std::shared_ptr<TelemetryState> TelemetryState::load(const std::filesystem::path& data_folder, DamagedFiles* damaged) {
  // Without a data folder nothing is read, and saves fail instead of
  // writing into the working folder.
  const auto path = data_folder.empty() ? std::filesystem::path() : data_folder / "telemetrie.json";
  // The constructor is private, out of reach of make_shared; shared ownership is needed because
  // queued saves call shared_from_this.
  std::shared_ptr<TelemetryState> state(new TelemetryState(path));
  if (path.empty()) return state;
  auto text = read_text_file(path);
  // Stays empty for a missing file, which is simply the first start and no damage.
  std::optional<std::string> unusable;
  if (text) {
    if (auto file = parse_telemetry_file(*text)) {
      state->data_ = std::move(*file);
    } else {
      unusable = std::string("kein lesbarer Telemetriestand");
    }
  } else if (!text.error().not_found) {
    unusable = text.error().text;
  }
  if (unusable && damaged != nullptr) damaged->keep(kTelemetryLogTarget, path, std::move(*unusable));
  state->data_.version = 1;
  return state;
}

namespace {

FileResult write_atomically(const std::filesystem::path& path, const TelemetryFile& snapshot) {
  if (path.empty()) return std::unexpected(std::string(platform::kNoDataFolderText));
  (void)create_parent_folders(path);
  return save_file_atomically(path, write_telemetry_file(snapshot));
}

}  // namespace

void save_telemetry_file(const std::filesystem::path& path, const TelemetryFile& snapshot) {
  if (auto saved = write_atomically(path, snapshot); !saved) {
    log::warn(kTelemetryLogTarget, fmt::format("Telemetriedatei nicht schreibbar: {}", saved.error()));
  }
}

void TelemetryState::save_on(const asio::any_io_executor& executor) {
  save_queue_.emplace(runtime::blocking_queue(executor));
}

// `change` returns whether there is anything to save. The inner block must end before the save:
// save() takes the data lock again through snapshot(), and a std::mutex locked twice by one thread
// deadlocks. save_queue_ is read without a lock, so save_on belongs before changes from other
// threads.
template <class Change>
void TelemetryState::change_and_save(Change&& change) {
  {
    std::lock_guard lock(data_lock_);
    if (!change(data_)) return;
  }
  if (save_queue_) {
    // The captured pointer keeps the state alive until the queued save has run.
    asio::post(*save_queue_, [self = shared_from_this()] { self->save(); });
  } else {
    save();
  }
}

// Lock order is save lock, then data lock. The copy is taken when the save runs, so of two quickly
// queued saves the first may already write both changes.
void TelemetryState::save() {
  std::lock_guard saving(save_lock_);
  save_telemetry_file(path_, snapshot());
}

std::optional<std::string> TelemetryState::clone_kennung() const {
  std::lock_guard lock(data_lock_);
  return data_.kennung;
}

std::optional<std::string> TelemetryState::zuletzt_gesendet() const {
  std::lock_guard lock(data_lock_);
  return data_.zuletzt_gesendet;
}

ErrorCountMap TelemetryState::error_counts() const {
  std::lock_guard lock(data_lock_);
  return data_.fehler;
}

TelemetryFile TelemetryState::snapshot() const {
  std::lock_guard lock(data_lock_);
  return data_;
}

void TelemetryState::count_and_save(std::string_view code) {
  change_and_save([&](TelemetryFile& data) {
    ++data.fehler[std::string(code)];
    return true;
  });
}

std::optional<std::string> TelemetryState::start_telemetry() {
  std::optional<std::string> id;
  change_and_save([&](TelemetryFile& data) {
    if (!data.kennung) data.kennung = create_installation_id();
    id = data.kennung;
    // An existing id is saved again too; without an id nothing is written.
    return id.has_value();
  });
  return id;
}

void TelemetryState::forget(const std::string& kennung) {
  change_and_save([&](TelemetryFile& data) {
    // An empty optional is unequal to any string, so a second forget does nothing.
    if (data.kennung != kennung) return false;
    data = TelemetryFile{};
    return true;
  });
}

void TelemetryState::accept_upload(const std::string& kennung, const std::string& gesendet, const ErrorCountMap& sent) {
  change_and_save([&](TelemetryFile& data) {
    if (data.kennung != kennung) return false;
    data.zuletzt_gesendet = gesendet;
    for (const auto& [code, count] : sent) {
      const auto held = data.fehler.find(code);
      if (held == data.fehler.end()) continue;
      // With 5 held and 3 sent, 2 stay for the next report. The comparison keeps the unsigned
      // difference from wrapping when less is held than was sent.
      held->second = held->second > count ? held->second - count : 0;
      if (held->second == 0) data.fehler.erase(held);
    }
    return true;
  });
}

}  // namespace zarvo::telemetry
