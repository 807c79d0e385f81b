/*
 * Finds out whether a window's program still reads its events, by sending it a _NET_WM_PING and
 * waiting for the same message to come back. The public call first makes sure the window exists
 * and speaks the protocol, then ping opens the root window's event stream around the wait in
 * ping_listening. One mutex is held from the first request to the last, so a single question at a
 * time uses the connection's event queue and the stamp counter.
 */
#include "platform/x11/x11_window_round_trip.hpp"

#include <X11/Xutil.h>

namespace zarvo::platform {

X11WindowRoundTrip::X11WindowRoundTrip(X11Display display) : display_(std::move(display)) {}

Result<std::unique_ptr<X11WindowRoundTrip>> X11WindowRoundTrip::open() {
  return open_on_own_connection<X11WindowRoundTrip>();
}

bool X11WindowRoundTrip::answers(WindowId window, std::chrono::milliseconds limit) {
  if (window == 0) return false;
  std::lock_guard lock(mutex_);
  XWindowAttributes attributes{};
  // This request waits for the server's reply, so a window that is already destroyed ends here
  // with false instead of using up the whole limit.
  if (display_.refused([&] { XGetWindowAttributes(display_.get(), window, &attributes); })) return false;
  if (!supports_ping(window)) return true;
  return ping(window, limit);
}

bool X11WindowRoundTrip::supports_ping(Window window) {
  Atom* protocols = nullptr;
  int count = 0;
  // Zero means that the WM_PROTOCOLS list could not be had, which counts as no ping support; there
  // is then no list to free.
  if (XGetWMProtocols(display_.get(), window, &protocols, &count) == 0) return false;
  const Atom ping_atom = display_.atom("_NET_WM_PING");
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || protocols[i] == ping_atom;
  XFree(protocols);
  return found;
}

// Answers go to the root window, sent to those who listen there for
// structure changes (Qt) or for changes below it (GTK). The root's events
// are asked for only while a ping waits: otherwise every window of the
// desktop that moves would pile up in the queue between pings.
bool X11WindowRoundTrip::ping(Window window, std::chrono::milliseconds limit) {
  Display* display = display_.get();
  XSelectInput(display, display_.root(), StructureNotifyMask | SubstructureNotifyMask);
  const bool answered = ping_listening(window, limit);
  XSelectInput(display, display_.root(), NoEventMask);
  // Events sent before the server took in the empty mask are still on their way. The sync brings
  // them into the queue and the loop drops them, so the next ping starts without old ones.
  XSync(display, False);
  XEvent stale;
  while (XPending(display) > 0) XNextEvent(display, &stale);
  return answered;
}

bool X11WindowRoundTrip::ping_listening(Window window, std::chrono::milliseconds limit) {
  Display* display = display_.get();
  const Atom protocols = display_.atom("WM_PROTOCOLS");
  const Atom ping_atom = display_.atom("_NET_WM_PING");
  // Each ping gets its own number: when ping 1 times out and is answered during ping 2, its stamp
  // 1 does not match and the wait goes on.
  const long stamp = next_stamp_++;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping_atom);
  event.xclient.data.l[1] = stamp;
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // The time left is counted against a fixed deadline, so unrelated root events cannot prolong
    // the wait: with a limit of 500 ms, an event after 200 ms leaves 300.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !display_.wait_for_event(left)) return false;
    XEvent reply;
    XNextEvent(display, &reply);
    if (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
        reply.xclient.data.l[0] == static_cast<long>(ping_atom) && reply.xclient.data.l[1] == stamp)
      return true;
  }
}

}  // namespace zarvo::platform
