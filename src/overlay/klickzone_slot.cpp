/*
 * Holds the latest click zone behind a mutex, so that writer and reader may run on different
 * threads.
 */
#include "overlay/klickzone_slot.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo::overlay {

// Storing none clears the previous zone, without a log line.
void KlickzoneSlot::store(std::optional<Rechteck> zone) {
  if (zone) {
    log::debug(kOverlayLogTarget, "Klickzone der Leiste",
               {{"x", zone->x}, {"y", zone->y}, {"breite", zone->width}, {"hoehe", zone->height}});
  }
  std::lock_guard lock(mutex_);
  zone_ = zone;
}

// Returns a copy, which stays valid after the lock is released.
std::optional<Rechteck> KlickzoneSlot::copy() const {
  std::lock_guard lock(mutex_);
  return zone_;
}

}  // namespace zarvo::overlay
