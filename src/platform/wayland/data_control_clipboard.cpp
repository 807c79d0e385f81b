/*
 * Serves the system clipboard over a Wayland data-control device, both as reader and as owner.
 * Events on the connection's thread keep the list of offers and the current selection up to date,
 * and everything they share with callers is guarded by the connection's lock. Writing is staged:
 * empty() opens a fresh content, the put calls fill it, and close() turns it into a source and
 * makes that the selection. Reading answers from memory while this program owns the selection, and
 * otherwise asks the owner to write into a pipe. Staged content has a mutex of its own, which is
 * released before the connection's lock is taken.
 */
#include "platform/wayland/data_control_clipboard.hpp"

#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

#include "wlr-data-control-unstable-v1-client.h"

namespace zarvo::platform {
namespace {

using namespace std::chrono_literals;

// The forms a text is offered and asked for under, the preferred first.
constexpr std::array<std::string_view, 5> kTextMimes{"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT",
                                                     "STRING"};
// The hint clipboard managers read to leave a content out of their history.
constexpr std::string_view kHistoryHint = "x-kde-passwordManagerHint";
constexpr std::string_view kHistoryHintValue = "secret";
constexpr auto kOwnLimit = 2000ms;

// Wider than kTextMimes: "text/plain;charset=iso-8859-1" counts as text through the prefix, so it
// is kept out of the content formats, yet text() never asks for it because it requests just the
// listed names.
bool is_text_mime(std::string_view mime) {
  return std::ranges::find(kTextMimes, mime) != kTextMimes.end() || mime.starts_with("text/plain;") ||
         mime == "COMPOUND_TEXT";
}

// A format that holds content of its own, not a text form or a description
// of the selection.
bool is_content_format(std::string_view mime) {
  return !is_text_mime(mime) && mime != kHistoryHint && mime != "TARGETS" && mime != "MULTIPLE" &&
         mime != "TIMESTAMP" && mime != "SAVE_TARGETS";
}

}  // namespace

// C callback tables for the protocol objects. The `data` pointer is the clipboard itself,
// registered with each listener, so the clipboard must outlive its protocol objects. As a nested
// type it may reach the private members.
struct DataControlClipboard::Listeners {
  static DataControlClipboard* of(void* data) { return static_cast<DataControlClipboard*>(data); }

  static constexpr zwlr_data_control_offer_v1_listener offer{
      .offer = [](void* data, zwlr_data_control_offer_v1* offer, const char* mime) { of(data)->offered(offer, mime); },
  };
  static constexpr zwlr_data_control_device_v1_listener device{
      .data_offer =
          [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
            // The listener has to be attached here, within the event that introduces the offer,
            // because the offer's formats arrive as its very next events and would otherwise be
            // lost.
            zwlr_data_control_offer_v1_add_listener(offer, &Listeners::offer, data);
            of(data)->offers_.push_back({offer, {}});
          },
      .selection = [](void* data, zwlr_data_control_device_v1*,
                      zwlr_data_control_offer_v1* offer) { of(data)->selected(offer); },
      .finished =
          [](void* data, zwlr_data_control_device_v1* device) {
            auto* clipboard = of(data);
            // Clearing the selection first destroys the offers that are left. The null device then
            // makes close() drop its content and keeps the destructor from destroying the device a
            // second time.
            clipboard->selected(nullptr);
            zwlr_data_control_device_v1_destroy(device);
            clipboard->device_ = nullptr;
          },
      // Bound in version 1, which has no primary selection.
      .primary_selection = [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {},
  };
  static constexpr zwlr_data_control_source_v1_listener source{
      .send = [](void* data, zwlr_data_control_source_v1* source, const char* mime,
                 int fd) { of(data)->asked(source, mime, UniqueFd(fd)); },
      .cancelled = [](void* data, zwlr_data_control_source_v1* source) { of(data)->cancelled(source); },
  };
};

Result<std::unique_ptr<DataControlClipboard>> DataControlClipboard::open(
    std::shared_ptr<WaylandConnection> connection) {
  std::unique_ptr<DataControlClipboard> clipboard;
  {
    // The lock covers binding and listener setup, so no event meets a half-built clipboard. It is
    // given up before the round trip, since the events awaited there are handled under the same
    // lock.
    auto held = connection->lock();
    auto* manager =
        static_cast<zwlr_data_control_manager_v1*>(connection->bind(zwlr_data_control_manager_v1_interface, 1));
    if (manager == nullptr)
      return fail(AppError::internal("Der Wayland-Compositor bietet keinen Zugriff auf die Zwischenablage"));
    // From here the unique_ptr owns the manager, so a round trip that fails below still releases
    // the protocol objects through the destructor.
    clipboard.reset(new DataControlClipboard(connection, manager));
    clipboard->device_ = zwlr_data_control_manager_v1_get_data_device(manager, connection->seat());
    zwlr_data_control_device_v1_add_listener(clipboard->device_, &Listeners::device, clipboard.get());
  }
  // The current selection comes at once; after it the clipboard is known.
  if (!connection->round_trip(kOwnLimit))
    return fail(AppError::internal("Der Wayland-Compositor antwortet nicht auf die Zwischenablage"));
  return clipboard;
}

DataControlClipboard::DataControlClipboard(std::shared_ptr<WaylandConnection> connection,
                                           zwlr_data_control_manager_v1* manager)
    : connection_(std::move(connection)), manager_(manager) {}

DataControlClipboard::~DataControlClipboard() {
  {
    // Holding the lock keeps event handlers from running on this object while its sources, offers
    // and device are taken down.
    auto held = connection_->lock();
    for (const auto& [source, content] : sources_) zwlr_data_control_source_v1_destroy(source);
    for (const auto& [offer, mimes] : offers_) zwlr_data_control_offer_v1_destroy(offer);
    if (device_ != nullptr) zwlr_data_control_device_v1_destroy(device_);
    zwlr_data_control_manager_v1_destroy(manager_);
    (void)connection_->flush();
  }
}

// --- Events, on the connection's thread ----------------------------------

void DataControlClipboard::offered(zwlr_data_control_offer_v1* offer, std::string mime) {
  // Formats are appended in the order they are announced. An offer that is no longer in the list
  // is ignored.
  const auto found = std::ranges::find(offers_, offer, &decltype(offers_)::value_type::first);
  if (found != offers_.end()) found->second.push_back(std::move(mime));
}

// A null offer means that nothing is selected: it matches no entry, so all offers are destroyed.
// The change count rises on each call, also for a cleared selection.
void DataControlClipboard::selected(zwlr_data_control_offer_v1* offer) {
  // Every offer but the new selection's is done with.
  std::erase_if(offers_, [&](const auto& entry) {
    if (entry.first == offer) return false;
    zwlr_data_control_offer_v1_destroy(entry.first);
    return true;
  });
  selection_ = offer;
  ++changes_;
}

void DataControlClipboard::asked(zwlr_data_control_source_v1* source, const std::string& mime, UniqueFd pipe) {
  // Counted before the lookup, so this total includes requests for the history hint, for unknown
  // formats and for sources no longer listed. The text counter rises just when text is really
  // handed over.
  ++requests_any_;
  const auto found = std::ranges::find(sources_, source, &decltype(sources_)::value_type::first);
  // Returning here closes the pipe through UniqueFd, so the asking program sees the end of the
  // data instead of waiting.
  if (found == sources_.end()) return;
  std::shared_ptr<const Content> content = found->second;
  // Stays empty when the format is not held; the pipe still goes to the writer. The view points
  // into the shared Content, which moving the shared_ptr below does not relocate.
  std::string_view data;
  if (is_text_mime(mime) && content->text) {
    data = *content->text;
    ++requests_text_;
  } else if (mime == kHistoryHint) {
    data = kHistoryHintValue;
  } else {
    const auto format = std::ranges::find(content->formats, mime, &std::pair<std::string, Bytes>::first);
    if (format != content->formats.end())
      data = {reinterpret_cast<const char*>(format->second.data()), format->second.size()};
  }
  // The content travels with the writer: a later selection may drop it here.
  writers_.start(std::move(pipe), data, std::move(content));
}

void DataControlClipboard::cancelled(zwlr_data_control_source_v1* source) {
  // A source can be cancelled after a newer one has replaced it. If close() set A and then B, the
  // late event for A must leave B as the owner, hence the comparison.
  if (source == own_source_) own_source_ = nullptr;
  std::erase_if(sources_, [&](const auto& entry) { return entry.first == source; });
  zwlr_data_control_source_v1_destroy(source);
}

// --- Owning -----------------------------------------------------------------

bool DataControlClipboard::empty() {
  // Starts a new staging and discards an unfinished one. The compositor hears nothing before
  // close(), so the visible clipboard keeps its content until then.
  std::lock_guard lock(staged_mutex_);
  staged_ = Content{};
  return true;
}

bool DataControlClipboard::put_text(const std::string& text) {
  std::lock_guard lock(staged_mutex_);
  // Without a preceding empty() there is nothing staged and the text is refused. A second call
  // replaces the first text.
  if (!staged_) return false;
  staged_->text = text;
  return true;
}

bool DataControlClipboard::put(const std::string& format, const Bytes& data) {
  std::lock_guard lock(staged_mutex_);
  // Text forms are refused because put_text() supplies them, and the hint because
  // keep_out_of_history() does. That way a name offered by close() for one purpose never collides
  // with another.
  if (!staged_ || !is_content_format(format)) return false;
  staged_->formats.emplace_back(format, data);
  return true;
}

void DataControlClipboard::keep_out_of_history() {
  std::lock_guard lock(staged_mutex_);
  if (staged_) staged_->out_of_history = true;
}

void DataControlClipboard::close() {
  std::optional<Content> staged;
  {
    std::lock_guard lock(staged_mutex_);
    // The exchange leaves the member disengaged, which a plain move would not: a further close()
    // without a new empty() finds nothing and leaves the selection alone. It also ends the use of
    // the staging mutex before the connection's lock is needed.
    staged = std::exchange(staged_, std::nullopt);
  }
  if (!staged) return;
  auto content = std::make_shared<const Content>(std::move(*staged));
  {
    auto held = connection_->lock();
    if (device_ == nullptr) return;
    zwlr_data_control_source_v1* source = nullptr;
    // Nothing to offer: the clipboard is left empty.
    if (content->text || !content->formats.empty()) {
      source = zwlr_data_control_manager_v1_create_data_source(manager_);
      // Listener and formats must be in place before set_selection: the protocol treats a format
      // offered afterwards as an error.
      zwlr_data_control_source_v1_add_listener(source, &Listeners::source, this);
      if (content->text)
        for (const auto mime : kTextMimes) zwlr_data_control_source_v1_offer(source, std::string(mime).c_str());
      for (const auto& [format, data] : content->formats) zwlr_data_control_source_v1_offer(source, format.c_str());
      if (content->out_of_history) zwlr_data_control_source_v1_offer(source, std::string(kHistoryHint).c_str());
      // Recorded under the same lock as the request, so asked() finds the content however soon the
      // first request comes in.
      sources_.emplace_back(source, content);
    }
    // A null source tells the compositor to clear the selection.
    zwlr_data_control_device_v1_set_selection(device_, source);
    // Set without waiting for the compositor, so text(), formats() and read() answer from
    // `served_` as soon as the lock is free. With a null source they go back to the offers.
    own_source_ = source;
    served_ = content;
  }
  // Once the compositor has handled it, every program sees the new owner.
  (void)connection_->round_trip(kOwnLimit);
}

// --- Reading ----------------------------------------------------------------

std::optional<Bytes> DataControlClipboard::receive(const std::string& mime, std::size_t max_bytes) {
  auto pipe = open_pipe();
  if (!pipe) return std::nullopt;
  {
    // The selection is checked again because it may have changed since the caller looked. The lock
    // ends before the transfer is read, so a slow owner does not hold up event handling.
    auto held = connection_->lock();
    if (selection_ == nullptr) return std::nullopt;
    zwlr_data_control_offer_v1_receive(selection_, mime.c_str(), pipe->write.get());
  }
  // The request must leave the local buffer before reading starts, or the owner would never learn
  // of it.
  const bool sent = connection_->flush();
  pipe->write = {};  // the request carries a copy; the owner's end closing ends the data
  if (!sent) return std::nullopt;
  return read_transfer(pipe->read, max_bytes);
}

std::optional<std::string> DataControlClipboard::text() {
  std::vector<std::string> mimes;
  {
    auto held = connection_->lock();
    // Own content is returned directly, without a pipe to itself. The result is empty when the
    // program offers formats but no text.
    if (own_source_ != nullptr) return served_->text;
    const auto found = std::ranges::find(offers_, selection_, &decltype(offers_)::value_type::first);
    if (selection_ == nullptr || found == offers_.end()) return std::nullopt;
    // Copied because receive() takes the lock itself and the offer may be gone by then.
    mimes = found->second;
  }
  // The order of kTextMimes decides, not the owner's: an offer of "STRING" and then "UTF8_STRING"
  // is asked for "UTF8_STRING" first. If a transfer fails, the next listed form is tried.
  for (const auto mime : kTextMimes) {
    if (std::ranges::find(mimes, mime) == mimes.end()) continue;
    if (auto data = receive(std::string(mime), SIZE_MAX)) return std::string(data->begin(), data->end());
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> DataControlClipboard::formats() {
  auto held = connection_->lock();
  std::vector<std::string> names;
  if (own_source_ != nullptr) {
    for (const auto& [name, data] : served_->formats) names.push_back(name);
    return names;
  }
  const auto found = std::ranges::find(offers_, selection_, &decltype(offers_)::value_type::first);
  if (selection_ == nullptr || found == offers_.end()) return names;
  for (const auto& mime : found->second) {
    // Owners may announce a name twice; it is reported once, at its first position. With no
    // selection the list is empty, not absent.
    if (is_content_format(mime) && std::ranges::find(names, mime) == names.end()) names.push_back(mime);
  }
  return names;
}

std::optional<Bytes> DataControlClipboard::read(const std::string& format, std::size_t max_bytes) {
  {
    auto held = connection_->lock();
    if (own_source_ != nullptr) {
      const auto found = std::ranges::find(served_->formats, format, &std::pair<std::string, Bytes>::first);
      // The limit is inclusive, and content above it is refused whole rather than cut: with a
      // limit of 100, 100 bytes are returned and 101 give nothing.
      if (found == served_->formats.end() || found->second.size() > max_bytes) return std::nullopt;
      return found->second;
    }
  }
  return receive(format, max_bytes);
}

}  // namespace zarvo::platform
