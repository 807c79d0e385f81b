/*
 * Fetches a selection by having its owner write it into a property on our window, then reading and
 * deleting that property. convert() sends the request and waits for the answer, targets() decodes
 * the reply to one such request, and receive_increments() takes over when the reply's type is
 * INCR. Both waiting loops read the same connection and drop events they do not want, so one
 * request must finish before the next begins.
 */
#include "platform/x11/x11_selection_reader.hpp"

#include <chrono>
#include <cstring>
#include <string>

namespace zarvo::platform {
namespace {

using namespace std::chrono_literals;

// Bounds the whole wait in convert(), but in receive_increments() it starts afresh with every
// event.
constexpr auto kAnswerLimit = 1000ms;
constexpr unsigned kRequestProperties = 16;

}  // namespace

X11SelectionReader::X11SelectionReader(X11Display display, const char* selection)
    : display_(std::move(display)), selection_(display_.atom(selection)),
      window_(make_property_window(display_.get())) {
  XFlush(display_.get());
}

std::optional<Bytes> X11SelectionReader::convert(const char* target, std::size_t max_bytes) {
  Display* display = display_.get();
  // The suffix runs from 0 to 15 and then starts over, which bounds the number of atoms created,
  // as the server keeps atoms once made.
  const Atom property = display_.atom(("ZARVO_CLIPBOARD_" + std::to_string(request_++ % kRequestProperties)).c_str());
  const Atom wanted = display_.atom(target);
  // A leftover from the request that last used this name must not be read as the new answer.
  XDeleteProperty(display, window_, property);
  XConvertSelection(display, selection_, wanted, property, window_, CurrentTime);
  XFlush(display);
  const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
  while (true) {
    // Measured against a fixed deadline, so unrelated events cannot prolong the wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !display_.wait_for_event(left)) return std::nullopt;
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != SelectionNotify || event.xselection.requestor != window_) continue;
    const XSelectionEvent& answer = event.xselection;
    if (answer.selection != selection_ || answer.target != wanted) continue;
    // None is how an owner refuses the conversion.
    if (answer.property == None) return std::nullopt;
    // A late answer to an earlier request for the same target passes the checks above and differs
    // only here.
    if (answer.property != property) continue;
    break;
  }
  auto prop = display_.property(window_, property);
  if (!prop) return std::nullopt;
  if (prop->type == display_.atom("INCR")) {
    long announced = 0;
    if (prop->data.size() >= sizeof(long)) std::memcpy(&announced, prop->data.data(), sizeof(long));
    // Deleting the INCR property tells the owner to send the first chunk.
    XDeleteProperty(display, window_, property);
    XFlush(display);
    if (announced > 0 && static_cast<std::size_t>(announced) > max_bytes) return std::nullopt;
    return receive_increments(property, max_bytes);
  }
  XDeleteProperty(display, window_, property);
  XFlush(display);
  if (prop->data.size() > max_bytes) return std::nullopt;
  return Bytes(prop->data.begin(), prop->data.end());
}

std::optional<std::vector<std::string>> X11SelectionReader::targets() {
  std::vector<std::string> names;
  const auto atoms = convert("TARGETS", SIZE_MAX);
  if (!atoms) return std::nullopt;
  // Xlib hands over 32-bit items as longs, so where a long has 8 bytes, 24 bytes make 3 atoms.
  const std::size_t count = atoms->size() / sizeof(long);
  for (std::size_t i = 0; i < count; ++i) {
    long atom = 0;
    std::memcpy(&atom, atoms->data() + i * sizeof(long), sizeof(long));
    names.push_back(display_.atom_name(static_cast<Atom>(atom)));
  }
  return names;
}

std::optional<Bytes> X11SelectionReader::receive_increments(Atom property, std::size_t max_bytes) {
  Display* display = display_.get();
  Bytes data;
  while (true) {
    XEvent event;
    bool got_chunk = false;
    while (!got_chunk) {
      if (!display_.wait_for_event(kAnswerLimit)) return std::nullopt;
      XNextEvent(display, &event);
      // Our own deletions raise PropertyNotify too, with state PropertyDelete, and must not count
      // as chunks.
      got_chunk = event.type == PropertyNotify && event.xproperty.window == window_ &&
                  event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
    }
    auto chunk = display_.property(window_, property);
    // Each deletion asks the owner for the next chunk.
    XDeleteProperty(display, window_, property);
    XFlush(display);
    if (!chunk || chunk->data.empty()) return data;
    // Checked before appending, so the collected data never exceeds the limit.
    if (data.size() + chunk->data.size() > max_bytes) return std::nullopt;
    data.insert(data.end(), chunk->data.begin(), chunk->data.end());
  }
}

}  // namespace zarvo::platform
