/*
 * Keeps one optional path in a process-wide cell: call_once admits a single setter, and the flag
 * is stored with release order after the path, so a reader that sees it set can copy the path
 * without a lock.
 */
#include "base/log_dir.hpp"

#include <atomic>
#include <mutex>

namespace zarvo::log {
namespace {

struct Cell {
  std::once_flag once;
  std::atomic<bool> set{false};
  std::optional<std::filesystem::path> folder;
};

Cell& cell() {
  static Cell instance;
  return instance;
}

}  // namespace

bool set_log_dir(std::optional<std::filesystem::path> folder) {
  bool first = false;
  std::call_once(cell().once, [&] {
    cell().folder = std::move(folder);
    cell().set.store(true, std::memory_order_release);
    first = true;
  });
  return first;
}

std::optional<std::filesystem::path> log_dir() {
  if (!cell().set.load(std::memory_order_acquire)) return std::nullopt;
  return cell().folder;
}

}  // namespace zarvo::log
