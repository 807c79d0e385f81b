/*
 * Wraps an Xlib connection and turns its failures into absent values, zeros or empty strings.
 * open() installs the shared error handler before it connects; the handler leaves the last code in
 * a thread-local slot, which refused() clears, fills by a sync and reads. property() fetches
 * through refused(), and the typed readers build on it by checking format and item count before
 * they copy bytes.
 */
#include "platform/x11/x11_display.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>
#include <poll.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

namespace zarvo::platform {
namespace {

// Xlib's default handler ends the process on the first refused request (a
// second grabber of a key gets BadAccess, a vanished window BadWindow).
thread_local int t_last_error = 0;

int record_error(Display*, XErrorEvent* event) {
  t_last_error = event->error_code;
  return 0;
}

void prepare_xlib() {
  static std::once_flag once;
  std::call_once(once, [] {
    // XInitThreads has to come before any other Xlib call, hence the once-flag ahead of the first
    // connection.
    XInitThreads();
    XSetErrorHandler(record_error);
  });
}

}  // namespace

Result<X11Display> X11Display::open() {
  prepare_xlib();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return fail(AppError::internal("Keine Verbindung zum X-Server"));
  return X11Display(display);
}

// The source is left with null, so its destructor does not close the connection a second time.
X11Display::X11Display(X11Display&& other) noexcept : display_(std::exchange(other.display_, nullptr)) {}

X11Display::~X11Display() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

void X11Display::clear_error() { t_last_error = 0; }
int X11Display::last_error() { return t_last_error; }

std::string X11Display::atom_name(Atom atom) const {
  char* name = XGetAtomName(display_, atom);
  if (name == nullptr) return {};
  std::string text(name);
  XFree(name);
  return text;
}

std::optional<Property> X11Display::property(Window window, Atom name, Atom type) const {
  Property result;
  unsigned char* data = nullptr;
  unsigned long items = 0;
  unsigned long after = 0;
  int status = Success;
  const bool failed = refused([&] {
    // The length counts 32-bit units, so this asks for everything from offset 0; False leaves the
    // property in place.
    status = XGetWindowProperty(display_, window, name, 0, 0x7FFFFFFF, False, type, &result.type, &result.format,
                                &items, &after, &data);
  });
  // A missing property is no error to the server: the call succeeds with type None.
  if (failed || status != Success || result.type == None) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  // Xlib widens format 32 items to long, so with 8-byte longs three items take 24 bytes, not 12.
  const std::size_t unit = result.format == 32 ? sizeof(long) : static_cast<std::size_t>(result.format / 8);
  result.items = items;
  result.bytes_after = after;
  if (data != nullptr) {
    result.data.assign(data, data + items * unit);
    XFree(data);
  }
  return result;
}

std::optional<unsigned long> X11Display::cardinal(Window window, const char* name) const {
  const auto prop = property(window, atom(name), XA_CARDINAL);
  // A property of another type arrives with its real type but no items, so the item check also
  // catches a wrong type. One item of format 32 guarantees the bytes copied below.
  if (!prop || prop->format != 32 || prop->items < 1) return std::nullopt;
  unsigned long value = 0;
  std::memcpy(&value, prop->data.data(), sizeof(value));
  return value;
}

std::optional<Window> X11Display::window_property(Window window, const char* name) const {
  const auto prop = property(window, atom(name), XA_WINDOW);
  if (!prop || prop->format != 32 || prop->items < 1) return std::nullopt;
  unsigned long value = 0;
  std::memcpy(&value, prop->data.data(), sizeof(value));
  return static_cast<Window>(value);
}

std::uint32_t X11Display::client_process(Window window) const {
  XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(display_, 1, &spec, &count, &ids) != Success) return 0;
  std::uint32_t pid = 0;
  // Stops at the first positive number; entries that carry no process yield a negative one.
  for (long i = 0; i < count && pid == 0; ++i) {
    const pid_t found = XResGetClientPid(&ids[i]);
    if (found > 0) pid = static_cast<std::uint32_t>(found);
  }
  XResClientIdsDestroy(count, ids);
  return pid;
}

std::optional<std::string> X11Display::text_property(Window window, const char* name) const {
  // Any type is accepted, so STRING and UTF8_STRING both pass, and their bytes are returned
  // unconverted.
  const auto prop = property(window, atom(name));
  if (!prop || prop->format != 8) return std::nullopt;
  return std::string(prop->data.begin(), prop->data.end());
}

bool X11Display::wait_for_event(std::chrono::milliseconds limit) const {
  // Events already read from the socket wait in Xlib's queue, where poll() would not notice them.
  if (XPending(display_) > 0) return true;
  pollfd fd{ConnectionNumber(display_), POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(limit.count())) <= 0) return false;
  // Readable bytes may be something other than an event, so the queue has the last word.
  return XPending(display_) > 0;
}

Window make_property_window(Display* display) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  // An input-only window must have border width 0 and depth 0, which CopyFromParent stands for
  // here; the mask counts only because CWEventMask names it.
  return XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                       CopyFromParent, CWEventMask, &attributes);
}

}  // namespace zarvo::platform
