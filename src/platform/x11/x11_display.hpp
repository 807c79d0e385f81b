#pragma once
// One connection to the X server, with the helpers every X11 part of the
// platform layer shares: atoms, window properties and a process-wide error
// handler that records errors instead of ending the process.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace zarvo::platform {

struct Property {
  Atom type = None;
  int format = 0;                   // 8, 16 or 32
  std::vector<unsigned char> data;  // format 32 items are stored as long, as Xlib hands them out
  std::size_t items = 0;
  std::size_t bytes_after = 0;
};

class X11Display {
 public:
  // Fails with `internal` when no X server answers on $DISPLAY.
  static Result<X11Display> open();
  X11Display(X11Display&& other) noexcept;
  X11Display& operator=(X11Display&&) = delete;
  ~X11Display();

  Display* get() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }
  std::string atom_name(Atom atom) const;

  // The whole property, or absent when the window lacks it.
  std::optional<Property> property(Window window, Atom name, Atom type = AnyPropertyType) const;
  std::optional<unsigned long> cardinal(Window window, const char* name) const;
  std::optional<Window> window_property(Window window, const char* name) const;
  std::optional<std::string> text_property(Window window, const char* name) const;
  // The process of the client that made the window, as the server knows it
  // from the client's socket (X-Resource); 0 when it cannot tell.
  std::uint32_t client_process(Window window) const;

  // Waits until an event is queued or the time is up; false on time-out.
  bool wait_for_event(std::chrono::milliseconds limit) const;

  // Runs a request and tells whether the server refused it.
  template <class F>
  bool refused(F&& request) const {
    clear_error();
    request();
    XSync(display_, False);
    return last_error() != 0;
  }

 private:
  explicit X11Display(Display* display) : display_(display) {}
  static void clear_error();
  static int last_error();
  Display* display_;
};

// A 1x1 input-only window off screen that is told of its property changes,
// for selection transfers.
Window make_property_window(Display* display);

// An X11 part that works on one connection of its own.
template <class Part>
Result<std::unique_ptr<Part>> open_on_own_connection() {
  auto display = X11Display::open();
  TRY(display);
  return std::make_unique<Part>(std::move(*display));
}

}  // namespace zarvo::platform
