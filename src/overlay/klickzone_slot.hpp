#pragma once
// The voice bar's clickable part as the page last reported it: written by
// the page's command, read by the bar's click-zone watcher.

#include <mutex>
#include <optional>

#include "platform/geometry.hpp"

namespace zarvo::overlay {

// In the page's CSS pixels from the window's top-left corner, which are the
// window's logical pixels; the page sends it as {x, y, w, h}. Neither sign
// nor size is checked.
using Rechteck = platform::LogicalRect;

class KlickzoneSlot {
 public:
  // None: the page has no buttons to click right now.
  void store(std::optional<Rechteck> zone);
  std::optional<Rechteck> copy() const;

 private:
  mutable std::mutex mutex_;
  std::optional<Rechteck> zone_;
};

}  // namespace zarvo::overlay
