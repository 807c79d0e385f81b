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

constexpr std::string_view kHistoryHintName = "x-kde-passwordManagerHint";

// Targets that describe the selection rather than hold content.
constexpr std::array<std::string_view, 12> kNotContent{
    "TARGETS",          "TIMESTAMP", "MULTIPLE",      "SAVE_TARGETS", "DELETE", "INSERT_PROPERTY",
    "INSERT_SELECTION", "TEXT",      "COMPOUND_TEXT", "UTF8_STRING",  "STRING", kHistoryHintName};

bool is_text_target(std::string_view name) { return std::ranges::find(kTextTargets, name) != kTextTargets.end(); }

constexpr const char* kHistoryHint = kHistoryHintName.data();

// STRING is Latin-1 by definition; every character it cannot hold becomes
// one '?'.
Bytes latin1_of(const std::string& utf8) {
  Bytes out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code_point = length == 1 ? lead : 0x100;
    if (length == 2 && i + 1 < utf8.size())
      code_point = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
    out.push_back(code_point <= 0xFF ? static_cast<std::uint8_t>(code_point) : '?');
    i += length;
  }
  return out;
}

}  // namespace

bool is_content_target(std::string_view name) {
  return !name.empty() && !name.starts_with("text/plain") && std::ranges::find(kNotContent, name) == kNotContent.end();
}

struct X11SelectionOwner::Transfer {
  Window requestor;
  Atom property;
  Atom type;
  std::shared_ptr<const SelectionContent> content;
  Bytes owned;
  const Bytes* data;
  std::size_t offset = 0;
  std::chrono::steady_clock::time_point last_step = std::chrono::steady_clock::now();
};

Result<std::unique_ptr<X11SelectionOwner>> X11SelectionOwner::open(const char* selection,
                                                                   std::chrono::milliseconds patience) {
  auto display = X11Display::open();
  if (!display) return fail(display.error());
  int error_base = 0;
  int event_base = 0;
  if (!XFixesQueryExtension(display->get(), &event_base, &error_base))
    return fail(AppError::internal("Der X-Server kennt XFixes nicht"));
  auto wake = WakePipe::open();
  if (!wake) return fail(wake.error());
  std::unique_ptr<X11SelectionOwner> owner(
      new X11SelectionOwner(std::move(*display), std::move(*wake), selection, patience));
  owner->xfixes_event_base_ = event_base;
  XFixesSelectSelectionInput(owner->display_.get(), owner->display_.root(), owner->selection_,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  XSync(owner->display_.get(), False);
  owner->thread_ = std::thread([raw = owner.get()] { raw->serve(); });
  return owner;
}

X11SelectionOwner::X11SelectionOwner(X11Display display, WakePipe wake, const char* selection,
                                     std::chrono::milliseconds patience)
    : display_(std::move(display)), selection_(display_.atom(selection)), window_(make_property_window(display_.get())),
      wake_(std::move(wake)), patience_(patience) {}

X11SelectionOwner::~X11SelectionOwner() {
  stopping_ = true;
  wake_.wake();
  if (thread_.joinable()) thread_.join();
}

void X11SelectionOwner::own(SelectionContent content) {
  {
    std::lock_guard lock(served_mutex_);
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
  const std::uint64_t ticket = handling_asked_.fetch_add(1) + 1;
  wake_.wake();
  std::unique_lock lock(handled_mutex_);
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
    const std::uint64_t asked = handling_asked_.load();
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      handle(event);
    }
    drop_stalled_transfers();
    {
      std::lock_guard lock(handled_mutex_);
      handled_ = asked;
    }
    handled_changed_.notify_all();
    if (poll(fds.data(), fds.size(), poll_timeout_ms()) > 0 && (fds[1].revents & POLLIN) != 0) wake_.drain();
  }
  handled_changed_.notify_all();
}

// Until the first stalled transfer is due to be dropped.
int X11SelectionOwner::poll_timeout_ms() const {
  auto timeout = std::chrono::milliseconds(500);
  const auto now = std::chrono::steady_clock::now();
  for (const auto& transfer : transfers_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(transfer->last_step + patience_ - now);
    timeout = std::clamp(left + std::chrono::milliseconds(1), std::chrono::milliseconds(0), timeout);
  }
  return static_cast<int>(timeout.count());
}

void X11SelectionOwner::handle(XEvent& event) {
  if (event.type == xfixes_event_base_ + XFixesSelectionNotify) {
    changes_.fetch_add(1);
    return;
  }
  switch (event.type) {
    case SelectionRequest: answer(event.xselectionrequest); break;
    case SelectionClear:
      if (event.xselectionclear.selection == selection_) {
        std::lock_guard lock(served_mutex_);
        served_ = std::make_shared<const SelectionContent>();
      }
      break;
    case PropertyNotify:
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
  const Atom property = request.property != None ? request.property : request.target;
  const auto content = served();
  const bool served_ok = request.selection == selection_ && send_target(request, property, content);
  if (request.selection == selection_) {
    requests_any_.fetch_add(1);
    // This program's own windows fetching the text (a paste that went into
    // the edit window) are not the target taking it.
    if (served_ok && is_text_target(display_.atom_name(request.target)) &&
        display_.client_process(request.requestor) != static_cast<std::uint32_t>(getpid()))
      requests_text_.fetch_add(1);
  }
  reply.property = served_ok ? property : None;
  XSendEvent(display_.get(), request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display_.get());
}

bool X11SelectionOwner::send_target(const XSelectionRequestEvent& request, Atom property,
                                    const std::shared_ptr<const SelectionContent>& shared) {
  const SelectionContent& content = *shared;
  Display* display = display_.get();
  const std::string target = display_.atom_name(request.target);
  if (target == "TARGETS") {
    std::vector<Atom> atoms{display_.atom("TARGETS"), display_.atom("TIMESTAMP")};
    if (content.text)
      for (const auto name : kTextTargets) atoms.push_back(display_.atom(std::string(name).c_str()));
    for (const auto& [name, data] : content.formats) atoms.push_back(display_.atom(name.c_str()));
    if (content.out_of_history) atoms.push_back(display_.atom(kHistoryHint));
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
  if (target == kHistoryHint && content.out_of_history) {
    constexpr std::string_view kSecret = "secret";
    text_bytes.assign(kSecret.begin(), kSecret.end());
    data = &text_bytes;
  } else if (target == "STRING" && content.text) {
    text_bytes = latin1_of(*content.text);
    data = &text_bytes;
  } else if (is_text_target(target) && content.text) {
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
  auto transfer =
      std::make_unique<Transfer>(Transfer{request.requestor, property, request.target, shared, {}, nullptr});
  if (data == &text_bytes) {
    transfer->owned = std::move(text_bytes);
    transfer->data = &transfer->owned;
  } else {
    transfer->data = data;  // kept alive by the shared content
  }
  // Its deletions of the property ask for the next step; a window that goes
  // away ends the transfer.
  XSelectInput(display, request.requestor, PropertyChangeMask | StructureNotifyMask);
  const long size = static_cast<long>(transfer->data->size());
  XChangeProperty(display, request.requestor, property, display_.atom("INCR"), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  transfers_.push_back(std::move(transfer));
  open_transfers_ = transfers_.size();
  return true;
}

void X11SelectionOwner::continue_transfer(const XPropertyEvent& event) {
  const auto found = std::ranges::find_if(transfers_, [&](const auto& transfer) {
    return transfer->requestor == event.window && transfer->property == event.atom;
  });
  if (found == transfers_.end()) return;
  Transfer& transfer = **found;
  const std::size_t length = std::min(kChunkBytes, transfer.data->size() - transfer.offset);
  XChangeProperty(display_.get(), transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                  transfer.data->data() + transfer.offset, static_cast<int>(length));
  XFlush(display_.get());
  transfer.offset += length;
  transfer.last_step = std::chrono::steady_clock::now();
  if (length == 0) forget_transfer(found);
}

void X11SelectionOwner::drop_transfers_of(Window requestor) {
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
    const auto next = transfer - transfers_.begin();
    forget_transfer(transfer);
    transfer = transfers_.begin() + next;
  }
}

// The requestor's events are no longer wanted once no transfer goes to it.
void X11SelectionOwner::forget_transfer(std::vector<std::unique_ptr<Transfer>>::iterator transfer) {
  const Window requestor = (*transfer)->requestor;
  transfers_.erase(transfer);
  open_transfers_ = transfers_.size();
  if (std::ranges::none_of(transfers_, [&](const auto& other) { return other->requestor == requestor; }))
    XSelectInput(display_.get(), requestor, NoEventMask);
}

}  // namespace zarvo::platform
