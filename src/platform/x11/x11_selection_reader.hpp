#pragma once
// Reading a selection another program owns: the owner converts it to the
// asked target into a property of our window, large content in increments.

#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_clipboard.hpp"
#include "platform/x11/x11_display.hpp"

namespace zarvo::platform {

class X11SelectionReader {
 public:
  X11SelectionReader(X11Display display, const char* selection);

  Window owner() const { return XGetSelectionOwner(display_.get(), selection_); }
  // None when the owner refuses, answers too late or sends more than
  // `max_bytes`.
  std::optional<Bytes> convert(const char* target, std::size_t max_bytes);
  // The names of the targets the owner offers; absent when it does not
  // answer.
  std::optional<std::vector<std::string>> targets();

 private:
  std::optional<Bytes> receive_increments(Atom property, std::size_t max_bytes);

  X11Display display_;
  Atom selection_ = None;
  Window window_ = None;
  // Each request gets a property of its own, so a late answer to an earlier
  // one is not taken for the current answer.
  unsigned request_ = 0;
};

}  // namespace zarvo::platform
