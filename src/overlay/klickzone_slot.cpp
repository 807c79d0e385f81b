#include "overlay/klickzone_slot.hpp"

namespace zarvo::overlay {

void KlickzoneSlot::store(std::optional<Rechteck> zone) {
  std::lock_guard lock(mutex_);
  zone_ = zone;
}

std::optional<Rechteck> KlickzoneSlot::copy() const {
  std::lock_guard lock(mutex_);
  return zone_;
}

}  // namespace zarvo::overlay
