/*
 * Holds the CLIPBOARD selection over two X connections: callers read through one, while a thread
 * answers pasting programs on the other. A writing session stages content after empty(), and
 * close() publishes it as an immutable shared snapshot before claiming the selection. Requests and
 * running transfers hold their own reference to that snapshot, so a later copy cannot change bytes
 * already being sent. Reads use the snapshot directly while this program is the owner; otherwise
 * they ask the owner and wait with a time limit. One mutex guards reading and staging, a second
 * one only the snapshot pointer.
 */
#include "platform/linux/x11_clipboard.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace zarvo::platform {
namespace {

using namespace std::chrono_literals;

// Bounds the whole wait for the first answer in convert(), then each single wait in
// receive_increments(), so a long transfer may take more than a second in total.
constexpr auto kAnswerLimit = 1000ms;
// Content above this size goes out in increments of kChunkBytes.
constexpr std::size_t kIncrementalAbove = 256 * 1024;
// 300 KiB go out as four chunks of 64 KiB, one of 44 KiB and an empty one that marks the end.
constexpr std::size_t kChunkBytes = 64 * 1024;

// Text is offered under all of these names with the same bytes, and only when the content has
// text.
constexpr std::array<std::string_view, 4> kTextTargets{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain",
                                                       "STRING"};
// Targets that describe the selection rather than hold content.
constexpr std::array<std::string_view, 11> kNotContent{
    "TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE", "INSERT_PROPERTY", "INSERT_SELECTION",
    "TEXT",    "COMPOUND_TEXT", "UTF8_STRING", "STRING"};

// Plain text is kept out because it travels through text() and put_text(): "text/html" passes,
// "text/plain;charset=utf-8" does not. Both formats() and put() rely on this filter.
bool is_content_target(std::string_view name) {
  return !name.empty() && !name.starts_with("text/plain") &&
         std::ranges::find(kNotContent, name) == kNotContent.end();
}

bool is_text_target(std::string_view name) { return std::ranges::find(kTextTargets, name) != kTextTargets.end(); }

// The window is never mapped; it only serves as an address for selections and a holder for
// properties. The event mask matters for the reader, which learns of incoming chunks through
// PropertyNotify.
Window make_window(Display* display, long events) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = events;
  return XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                       CopyFromParent, CWEventMask, &attributes);
}

}  // namespace

// One large paste in progress, identified by requestor window and property. It lives on the heap
// because `data` may point at its own `owned` member, whose address must not change.
struct X11Clipboard::Transfer {
  Window requestor;
  Atom property;
  Atom type;
  std::shared_ptr<const Content> content;
  // Filled only for text, which has to be copied out of the string first; other formats are sent
  // straight from `content`.
  Bytes owned;
  const Bytes* data;
  // Bytes already written; the transfer ends with the request that finds nothing left after this
  // position.
  std::size_t offset = 0;
};

// Two connections keep the serving thread from swallowing the events a reader waits for. The
// thread starts last, since it uses the event base, the pipe and the windows set up before it.
Result<std::unique_ptr<X11Clipboard>> X11Clipboard::open_desktop() {
  auto owner = X11Display::open();
  if (!owner) return fail(owner.error());
  auto reader = X11Display::open();
  if (!reader) return fail(reader.error());
  int error_base = 0;
  int event_base = 0;
  if (!XFixesQueryExtension(owner->get(), &event_base, &error_base))
    return fail(AppError::internal("Der X-Server kennt XFixes nicht"));
  std::unique_ptr<X11Clipboard> clipboard(new X11Clipboard(std::move(*owner), std::move(*reader)));
  clipboard->xfixes_event_base_ = event_base;
  // On failure the object is destroyed without a thread or pipe, which the destructor allows for
  // by checking both.
  if (pipe(clipboard->wake_pipe_) != 0) return fail(AppError::internal("Weckleitung nicht angelegt"));
  XFixesSelectSelectionInput(clipboard->owner_.get(), clipboard->owner_.root(), clipboard->clipboard_,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  XSync(clipboard->owner_.get(), False);
  clipboard->thread_ = std::thread([raw = clipboard.get()] { raw->serve(); });
  return clipboard;
}

X11Clipboard::X11Clipboard(X11Display owner, X11Display reader)
    : owner_(std::move(owner)), reader_(std::move(reader)) {
  clipboard_ = owner_.atom("CLIPBOARD");
  owner_window_ = make_window(owner_.get(), PropertyChangeMask);
  reader_window_ = make_window(reader_.get(), PropertyChangeMask);
  XFlush(reader_.get());
}

X11Clipboard::~X11Clipboard() {
  // The flag must be set before the byte is written, so that the woken thread sees it and leaves
  // its loop.
  stopping_ = true;
  if (wake_pipe_[1] >= 0) {
    const char wake = 1;
    [[maybe_unused]] auto written = write(wake_pipe_[1], &wake, 1);
  }
  // The pipe may be closed only after the join, because the thread still polls its reading end
  // until then.
  if (thread_.joinable()) thread_.join();
  for (int fd : wake_pipe_)
    if (fd >= 0) ::close(fd);
}

// --- The session -----------------------------------------------------------

bool X11Clipboard::open() { return true; }

// Publishes what was staged since empty(). A session that only read has nothing staged and leaves
// the current owner alone.
void X11Clipboard::close() {
  std::lock_guard lock(reader_mutex_);
  if (!staged_) return;
  {
    // The new content is in place before ownership is claimed, so the first request after the
    // claim already finds it.
    std::lock_guard served_lock(served_mutex_);
    served_ = std::make_shared<const Content>(std::move(*staged_));
  }
  staged_.reset();
  XSetSelectionOwner(owner_.get(), clipboard_, owner_window_, CurrentTime);
  // Keys sent next travel on another connection; the server must have made
  // us the owner before it sees a Ctrl+V.
  XSync(owner_.get(), False);
}

// Starts a writing session: without this call put_text() and put() refuse, and close() publishes
// nothing. Other programs still see the old content until close().
bool X11Clipboard::empty() {
  std::lock_guard lock(reader_mutex_);
  staged_ = Content{};
  return true;
}

bool X11Clipboard::put_text(const std::string& text) {
  std::lock_guard lock(reader_mutex_);
  if (!staged_) return false;
  staged_->text = text;
  return true;
}

bool X11Clipboard::put(const std::string& format, const Bytes& data) {
  std::lock_guard lock(reader_mutex_);
  // Names that text covers or that carry protocol meaning are refused, so they cannot clash with
  // the answers send_target() gives itself.
  if (!staged_ || !is_content_target(format)) return false;
  staged_->formats.emplace_back(format, data);
  return true;
}

// Hands out a counted reference; the lock covers only the copy of the pointer, and the content
// stays valid after the thread has replaced it.
std::shared_ptr<const X11Clipboard::Content> X11Clipboard::served() const {
  std::lock_guard lock(served_mutex_);
  return served_;
}

// Callers hold reader_mutex_, as this is a round trip on the reader connection.
bool X11Clipboard::we_own() { return XGetSelectionOwner(reader_.get(), clipboard_) == owner_window_; }

std::optional<std::string> X11Clipboard::text() {
  std::lock_guard lock(reader_mutex_);
  if (we_own()) return served()->text;
  // Both targets deliver UTF-8. The second is asked only when the first gave nothing, so a silent
  // owner costs up to two time limits.
  for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
    if (auto data = convert(reader_.atom(target), SIZE_MAX)) return std::string(data->begin(), data->end());
  }
  return std::nullopt;
}

std::vector<std::string> X11Clipboard::formats() {
  std::lock_guard lock(reader_mutex_);
  std::vector<std::string> names;
  if (we_own()) {
    for (const auto& [name, data] : served()->formats) names.push_back(name);
    return names;
  }
  const auto targets = convert(reader_.atom("TARGETS"), SIZE_MAX);
  if (!targets) return names;
  // Xlib hands over 32-bit property items as C longs, so where a long has 8 bytes, 24 bytes hold
  // three atoms.
  const std::size_t count = targets->size() / sizeof(long);
  for (std::size_t i = 0; i < count; ++i) {
    long atom = 0;
    std::memcpy(&atom, targets->data() + i * sizeof(long), sizeof(long));
    std::string name = reader_.atom_name(static_cast<Atom>(atom));
    if (is_content_target(name) && std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

std::optional<Bytes> X11Clipboard::read(const std::string& format, std::size_t max_bytes) {
  std::lock_guard lock(reader_mutex_);
  if (we_own()) {
    // The local reference keeps the found bytes alive while they are copied, even if the selection
    // changes hands meanwhile.
    const auto content = served();
    const auto found = std::ranges::find(content->formats, format, &std::pair<std::string, Bytes>::first);
    if (found == content->formats.end() || found->second.size() > max_bytes) return std::nullopt;
    return found->second;
  }
  return convert(reader_.atom(format.c_str()), max_bytes);
}

// --- Reading another program's content --------------------------------------

std::optional<Bytes> X11Clipboard::convert(Atom target, std::size_t max_bytes) {
  Display* display = reader_.get();
  const Atom property = reader_.atom("ZARVO_CLIPBOARD");
  // Anything left from an earlier read must go first, or it could be taken for the new answer.
  XDeleteProperty(display, reader_window_, property);
  XConvertSelection(display, clipboard_, target, property, reader_window_, CurrentTime);
  XFlush(display);
  // A fixed end time, so unrelated events arriving in between do not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !reader_.wait_for_event(left)) return std::nullopt;
    XEvent event;
    XNextEvent(display, &event);
    // This also drops the PropertyNotify for the answer the owner has just written, which
    // receive_increments() would otherwise take for its first chunk.
    if (event.type != SelectionNotify || event.xselection.requestor != reader_window_) continue;
    // The owner refused the target.
    if (event.xselection.property == None) return std::nullopt;
    break;
  }
  auto prop = reader_.property(reader_window_, property);
  if (!prop) return std::nullopt;
  if (prop->type == reader_.atom("INCR")) {
    long announced = 0;
    if (prop->data.size() >= sizeof(long)) std::memcpy(&announced, prop->data.data(), sizeof(long));
    // Deleting the INCR property tells the owner to send the first chunk.
    XDeleteProperty(display, reader_window_, property);
    XFlush(display);
    // The announced size lets oversized content be turned down early; receive_increments() still
    // counts the real bytes.
    if (announced > 0 && static_cast<std::size_t>(announced) > max_bytes) return std::nullopt;
    return receive_increments(property, max_bytes);
  }
  XDeleteProperty(display, reader_window_, property);
  XFlush(display);
  if (prop->data.size() > max_bytes) return std::nullopt;
  return Bytes(prop->data.begin(), prop->data.end());
}

// Collects chunks until an empty one arrives. Each round waits for the property to be written,
// reads it and deletes it, and that deletion asks the owner for the next chunk.
std::optional<Bytes> X11Clipboard::receive_increments(Atom property, std::size_t max_bytes) {
  Display* display = reader_.get();
  Bytes data;
  while (true) {
    XEvent event;
    bool got_chunk = false;
    while (!got_chunk) {
      if (!reader_.wait_for_event(kAnswerLimit)) return std::nullopt;
      XNextEvent(display, &event);
      got_chunk = event.type == PropertyNotify && event.xproperty.window == reader_window_ &&
                  event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
    }
    auto chunk = reader_.property(reader_window_, property);
    XDeleteProperty(display, reader_window_, property);
    XFlush(display);
    if (!chunk || chunk->data.empty()) return data;
    // Checked before appending, so `data` never grows beyond the caller's limit.
    if (data.size() + chunk->data.size() > max_bytes) return std::nullopt;
    data.insert(data.end(), chunk->data.begin(), chunk->data.end());
  }
}

// --- Serving our own content ------------------------------------------------

void X11Clipboard::serve() {
  Display* display = owner_.get();
  std::array<pollfd, 2> fds{{{ConnectionNumber(display), POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}}};
  while (!stopping_) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      handle(event);
    }
    // The pipe ends the wait at shutdown. The timeout also brings the loop back to events that an
    // XSync in close() has already read from the socket into Xlib's queue, where poll cannot see
    // them.
    poll(fds.data(), fds.size(), 500);
  }
}

void X11Clipboard::handle(XEvent& event) {
  // Extension events are numbered from a base known only at run time, so this cannot be a case of
  // the switch. Our own claims count as changes too.
  if (event.type == xfixes_event_base_ + XFixesSelectionNotify) {
    changes_.fetch_add(1);
    return;
  }
  switch (event.type) {
    case SelectionRequest: answer(event.xselectionrequest); break;
    case SelectionClear:
      if (event.xselectionclear.selection == clipboard_) {
        // Another owner took over. Dropping the snapshot frees its memory once the transfers still
        // using it are done.
        std::lock_guard lock(served_mutex_);
        served_ = std::make_shared<const Content>();
      }
      break;
    case PropertyNotify:
      if (event.xproperty.state == PropertyDelete) continue_transfer(event.xproperty);
      break;
    default: break;
  }
}

// Every request gets a SelectionNotify, even a refused one, since the requestor waits for it;
// property None means refusal.
void X11Clipboard::answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // Old clients may send no property; the convention is then to use the target's atom as its name.
  const Atom property = request.property != None ? request.property : request.target;
  const auto content = served();
  const bool served_ok = request.selection == clipboard_ && send_target(request, property, content);
  reply.property = served_ok ? property : None;
  XSendEvent(owner_.get(), request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(owner_.get());
}

// Writes the answer into the requestor's property and returns false if the target is not on offer.
// For large content, true means only that the transfer has been announced.
bool X11Clipboard::send_target(const XSelectionRequestEvent& request, Atom property,
                               const std::shared_ptr<const Content>& shared) {
  const Content& content = *shared;
  Display* display = owner_.get();
  const std::string target = owner_.atom_name(request.target);
  if (target == "TARGETS") {
    std::vector<Atom> atoms{owner_.atom("TARGETS"), owner_.atom("TIMESTAMP")};
    if (content.text)
      for (const auto name : kTextTargets) atoms.push_back(owner_.atom(std::string(name).c_str()));
    for (const auto& [name, data] : content.formats) atoms.push_back(owner_.atom(name.c_str()));
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    return true;
  }
  if (target == "TIMESTAMP") {
    const long stamp = CurrentTime;
    XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&stamp), 1);
    return true;
  }
  const Bytes* data = nullptr;
  Bytes text_bytes;
  if (is_text_target(target) && content.text) {
    text_bytes.assign(content.text->begin(), content.text->end());
    data = &text_bytes;
  } else {
    const auto found = std::ranges::find(content.formats, target, &std::pair<std::string, Bytes>::first);
    if (found == content.formats.end()) return false;
    data = &found->second;
  }
  if (data->size() <= kIncrementalAbove) {
    XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace, data->data(),
                    static_cast<int>(data->size()));
    return true;
  }
  // Large content: announce the size, then one chunk per deleted property.
  auto transfer = std::make_unique<Transfer>(Transfer{request.requestor, property, request.target, shared, {}, nullptr});
  if (data == &text_bytes) {
    transfer->owned = std::move(text_bytes);
    transfer->data = &transfer->owned;
  } else {
    transfer->data = data;  // kept alive by the shared content
  }
  // Deletions in a foreign window are reported only on request, and this must happen before INCR
  // is written, or the first deletion could be missed.
  XSelectInput(display, request.requestor, PropertyChangeMask);
  const long size = static_cast<long>(transfer->data->size());
  XChangeProperty(display, request.requestor, property, owner_.atom("INCR"), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  transfers_.push_back(std::move(transfer));
  return true;
}

// Runs once per deletion by the requestor. For 300 KiB the sixth call finds a length of 0, writes
// the empty end mark and forgets the transfer.
void X11Clipboard::continue_transfer(const XPropertyEvent& event) {
  const auto found = std::ranges::find_if(transfers_, [&](const auto& transfer) {
    return transfer->requestor == event.window && transfer->property == event.atom;
  });
  if (found == transfers_.end()) return;
  Transfer& transfer = **found;
  const std::size_t length = std::min(kChunkBytes, transfer.data->size() - transfer.offset);
  XChangeProperty(owner_.get(), transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                  transfer.data->data() + transfer.offset, static_cast<int>(length));
  XFlush(owner_.get());
  transfer.offset += length;
  if (length == 0) transfers_.erase(found);
}

}  // namespace zarvo::platform
