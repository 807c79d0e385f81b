/*
 * Owns an X selection and serves its content to other clients from a thread of its own, counting
 * requests and owner changes on the way. open() starts serve(), which feeds queued events to
 * handle(); requests go through answer() to send_target(), and large content becomes a Transfer
 * that continue_transfer() moves on each time the reader deletes the property. own() runs on the
 * caller's thread: it swaps the content under a mutex, claims the selection and waits for the
 * serving thread to work through its queue. The transfers are handled on the serving thread
 * without a lock.
 */
#include "platform/x11/x11_selection_owner.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace zarvo::platform {
namespace {

// Content above this size goes out in increments of kChunkBytes.
constexpr std::size_t kIncrementalAbove = 256 * 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

// One incremental send, identified by its requestor and property together. `offset` counts the
// bytes already written, and `last_step` is the time from which a stall is measured.
struct X11SelectionOwner::Transfer {
  Window requestor;
  Atom property;
  Atom type;
  // Keeps the bytes of a format alive.
  std::shared_ptr<const SelectionContent> content;
  TargetBytes data;
  std::size_t offset = 0;
  std::chrono::steady_clock::time_point last_step = std::chrono::steady_clock::now();
};

Result<std::unique_ptr<X11SelectionOwner>> X11SelectionOwner::open(const char* selection,
                                                                   std::chrono::milliseconds patience) {
  auto display = X11Display::open();
  TRY(display);
  int error_base = 0;
  int event_base = 0;
  if (!XFixesQueryExtension(display->get(), &event_base, &error_base))
    return fail(AppError::internal("Der X-Server kennt XFixes nicht"));
  auto wake = WakePipe::open();
  TRY(wake);
  std::unique_ptr<X11SelectionOwner> owner(
      new X11SelectionOwner(std::move(*display), std::move(*wake), selection, patience));
  // XFixes event numbers are assigned at run time, so handle() needs this base before the thread
  // starts.
  owner->xfixes_event_base_ = event_base;
  // The three masks cover the ways an owner can change: a new owner, a destroyed owner window and
  // a closed client.
  XFixesSelectSelectionInput(owner->display_.get(), owner->display_.root(), owner->selection_,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  // The server has processed the subscription when this returns, so owner changes from here on are
  // reported.
  XSync(owner->display_.get(), False);
  // The thread uses a raw pointer to the owner, which stays valid because the destructor joins the
  // thread before the members go.
  owner->thread_ = std::thread([raw = owner.get()] { raw->serve(); });
  return owner;
}

X11SelectionOwner::X11SelectionOwner(X11Display display, WakePipe wake, const char* selection,
                                     std::chrono::milliseconds patience)
    : display_(std::move(display)), selection_(display_.atom(selection)), window_(make_property_window(display_.get())),
      wake_(std::move(wake)), patience_(patience) {}

X11SelectionOwner::~X11SelectionOwner() {
  // The flag is set before the wake-up, so the loop finds it set when poll() returns.
  stopping_ = true;
  wake_.wake();
  if (thread_.joinable()) thread_.join();
}

void X11SelectionOwner::own(SelectionContent content) {
  {
    std::lock_guard lock(served_mutex_);
    // The content is replaced as a whole, not changed in place, since running transfers still
    // share the old one. It is stored before the selection is claimed, so the first request
    // already finds it.
    served_ = std::make_shared<const SelectionContent>(std::move(content));
  }
  XSetSelectionOwner(display_.get(), selection_, window_, CurrentTime);
  // Keys sent next travel on another connection; the server must have made
  // us the owner before it sees a Ctrl+V.
  XSync(display_.get(), False);
  // The server's word of our own change came with that answer, into the
  // queue the serving thread reads; a counter that moved only later would
  // pass for another program's change (a copy that came in).
  wait_until_handled();
}

void X11SelectionOwner::wait_until_handled() {
  // The first caller draws ticket 1 and waits until `handled_` reaches it, which serve() sets only
  // after a pass over the queue that began after the ticket was drawn.
  const std::uint64_t ticket = handling_asked_.fetch_add(1) + 1;
  wake_.wake();
  std::unique_lock lock(handled_mutex_);
  // The wait ends after a second at the latest, and own() then returns as if the pass had been
  // made.
  handled_changed_.wait_for(lock, std::chrono::seconds(1), [&] { return handled_ >= ticket || stopping_; });
}

std::shared_ptr<const SelectionContent> X11SelectionOwner::served() const {
  std::lock_guard lock(served_mutex_);
  return served_;
}

void X11SelectionOwner::serve() {
  Display* display = display_.get();
  std::array<pollfd, 2> fds{{{ConnectionNumber(display), POLLIN, 0}, {wake_.read_end(), POLLIN, 0}}};
  while (!stopping_) {
    // This must be read before the queue is emptied. Read afterwards, it could include a ticket
    // drawn during the pass, whose events may not have been handled.
    const std::uint64_t asked = handling_asked_.load();
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      handle(event);
    }
    drop_stalled_transfers();
    {
      // Changing the value under the mutex keeps a waiter from missing the notification between
      // its check and its sleep.
      std::lock_guard lock(handled_mutex_);
      handled_ = asked;
    }
    handled_changed_.notify_all();
    // Only the pipe needs a look after poll(), since XPending() checks the X connection at the top
    // of the next pass.
    if (poll(fds.data(), fds.size(), poll_timeout_ms()) > 0 && (fds[1].revents & POLLIN) != 0) wake_.drain();
  }
  // Lets a waiter see `stopping_` at once instead of sitting out its second.
  handled_changed_.notify_all();
}

// Until the first stalled transfer is due to be dropped.
int X11SelectionOwner::poll_timeout_ms() const {
  auto timeout = std::chrono::milliseconds(500);
  const auto now = std::chrono::steady_clock::now();
  for (const auto& transfer : transfers_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(transfer->last_step + patience_ - now);
    // The cast cuts off fractions, so 120.4 ms left becomes 121 and the loop does not wake just
    // short of the deadline. An overdue transfer gives 0, and the upper bound shrinks with each
    // transfer, so the earliest deadline wins.
    timeout = std::clamp(left + std::chrono::milliseconds(1), std::chrono::milliseconds(0), timeout);
  }
  return static_cast<int>(timeout.count());
}

void X11SelectionOwner::handle(XEvent& event) {
  if (event.type == xfixes_event_base_ + XFixesSelectionNotify) {
    // This counts changes made by own() as well as those of other programs.
    changes_.fetch_add(1);
    return;
  }
  switch (event.type) {
    case SelectionRequest: answer(event.xselectionrequest); break;
    case SelectionClear:
      if (event.xselectionclear.selection == selection_) {
        std::lock_guard lock(served_mutex_);
        // An empty content and not a null pointer, because send_target() dereferences what
        // served() returns. Running transfers keep their own reference and go on.
        served_ = std::make_shared<const SelectionContent>();
      }
      break;
    case PropertyNotify:
      // Writing a chunk raises a PropertyNotify too; only the reader's deletion asks for more.
      if (event.xproperty.state == PropertyDelete) continue_transfer(event.xproperty);
      break;
    case DestroyNotify: drop_transfers_of(event.xdestroywindow.window); break;
    default: break;
  }
}

void X11SelectionOwner::answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // Older clients may leave the property out; the target atom then names it.
  const Atom property = request.property != None ? request.property : request.target;
  // Taken once, so an own() in the middle of the answer cannot mix two contents.
  const auto content = served();
  const bool served_ok = request.selection == selection_ && send_target(request, property, content);
  if (request.selection == selection_) {
    // Refused requests count here as well, unlike in the text counter.
    requests_any_.fetch_add(1);
    // This program's own windows fetching the text (a paste that went into
    // the edit window) are not the target taking it.
    if (served_ok && is_text_target(display_.atom_name(request.target)) &&
        display_.client_process(request.requestor) != static_cast<std::uint32_t>(getpid()))
      requests_text_.fetch_add(1);
  }
  // None tells the requestor that it was refused. The notification goes out after the property is
  // written, since it is the requestor's cue to read it.
  reply.property = served_ok ? property : None;
  XSendEvent(display_.get(), request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display_.get());
}

// Returns true once the property holds the data or the announcement of an incremental send, and
// false if the content has no such target.
bool X11SelectionOwner::send_target(const XSelectionRequestEvent& request, Atom property,
                                    const std::shared_ptr<const SelectionContent>& shared) {
  Display* display = display_.get();
  const std::string target = display_.atom_name(request.target);
  if (target == "TARGETS") {
    std::vector<Atom> atoms;
    // Format 32 data is passed to Xlib as longs, and an Atom has that size.
    for (const auto& name : offered_targets(*shared)) atoms.push_back(display_.atom(name.c_str()));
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
  auto data = TargetBytes::of(*shared, target);
  if (!data) return false;
  const Bytes& bytes = data->bytes();
  // Exactly 256 KiB still goes out in one piece.
  if (bytes.size() <= kIncrementalAbove) {
    XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace, bytes.data(),
                    static_cast<int>(bytes.size()));
    return true;
  }
  // Large content: announce the size, then one chunk per deleted property.
  // Its deletions of the property ask for the next step; a window that goes
  // away ends the transfer.
  XSelectInput(display, request.requestor, PropertyChangeMask | StructureNotifyMask);
  // The events were selected before this write, so the reader's deletion of the announcement,
  // which asks for the first chunk, cannot be missed.
  const long size = static_cast<long>(bytes.size());
  XChangeProperty(display, request.requestor, property, display_.atom("INCR"), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  transfers_.push_back(
      std::make_unique<Transfer>(Transfer{request.requestor, property, request.target, shared, std::move(*data)}));
  // Must follow each change to the list, so that the count stays equal to its size.
  open_transfers_ = transfers_.size();
  return true;
}

void X11SelectionOwner::continue_transfer(const XPropertyEvent& event) {
  const auto found = std::ranges::find_if(transfers_, [&](const auto& transfer) {
    return transfer->requestor == event.window && transfer->property == event.atom;
  });
  if (found == transfers_.end()) return;
  Transfer& transfer = **found;
  const Bytes& bytes = transfer.data.bytes();
  // 300 KiB goes out as four chunks of 64 KiB, one of 44 KiB and then one of length 0.
  const std::size_t length = std::min(kChunkBytes, bytes.size() - transfer.offset);
  XChangeProperty(display_.get(), transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                  bytes.data() + transfer.offset, static_cast<int>(length));
  XFlush(display_.get());
  transfer.offset += length;
  transfer.last_step = std::chrono::steady_clock::now();
  // The empty chunk is the end mark of an incremental transfer, so the entry has to live until the
  // reader has deleted the last real chunk.
  if (length == 0) forget_transfer(found);
}

void X11SelectionOwner::drop_transfers_of(Window requestor) {
  // The window is gone, so unlike in forget_transfer() there is no event selection to undo.
  std::erase_if(transfers_, [&](const auto& transfer) { return transfer->requestor == requestor; });
  open_transfers_ = transfers_.size();
}

// A reader that stopped asking for the next step (it hung, or gave up
// without a word) would otherwise hold the content for good.
void X11SelectionOwner::drop_stalled_transfers() {
  const auto now = std::chrono::steady_clock::now();
  for (auto transfer = transfers_.begin(); transfer != transfers_.end();) {
    if (now - (*transfer)->last_step < patience_) {
      ++transfer;
      continue;
    }
    // Erasing invalidates the iterator, so the position is kept as an index; afterwards it names
    // the entry that followed the erased one.
    const auto next = transfer - transfers_.begin();
    forget_transfer(transfer);
    transfer = transfers_.begin() + next;
  }
}

// The requestor's events are no longer wanted once no transfer goes to it.
void X11SelectionOwner::forget_transfer(std::vector<std::unique_ptr<Transfer>>::iterator transfer) {
  // Copied first, because the erase destroys the Transfer it is read from.
  const Window requestor = (*transfer)->requestor;
  transfers_.erase(transfer);
  open_transfers_ = transfers_.size();
  if (std::ranges::none_of(transfers_, [&](const auto& other) { return other->requestor == requestor; }))
    XSelectInput(display_.get(), requestor, NoEventMask);
}

}  // namespace zarvo::platform
