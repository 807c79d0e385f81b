/*
 * Carries a child's streams over asio pipes in coroutines that return errors as values. For
 * reading, read_more appends raw bytes to pending_, take_buffered_line cuts lines from it and
 * checked vets each one before next_line returns it; read_to_end drains the same buffer without
 * that vetting. Both readers share pending_, so their calls must not overlap.
 */
#include "base/child_pipes.hpp"

#include <asio/experimental/as_tuple.hpp>

#include <array>
#include <tuple>

#include "base/os_error.hpp"
#include "base/result.hpp"
#include "base/text.hpp"

namespace zarvo {

asio::awaitable<Result<void>> ChildInput::write(std::string_view bytes) {
  if (!pipe_.is_open()) co_return fail(AppError::internal("Die Eingabe des Prozesses ist geschlossen."));
  const auto [error, written] = co_await asio::async_write(pipe_, asio::buffer(bytes.data(), bytes.size()),
                                                           asio::experimental::as_tuple(asio::use_awaitable));
  std::ignore = written;
  if (error) co_return fail(AppError::internal(os_error_text(error.value())));
  co_return Result<void>{};
}

void ChildInput::close() {
  std::error_code ignored;
  pipe_.close(ignored);
}

asio::awaitable<Result<std::optional<std::string>>> ChildLineReader::next_line() {
  while (true) {
    // One read can bring several lines, so the buffer is emptied of whole lines before the pipe is
    // awaited again.
    if (auto line = take_buffered_line()) co_return checked(std::move(*line));
    if (ended_) {
      if (pending_.empty()) co_return std::optional<std::string>();
      // The exchange leaves pending_ empty, so the call after this last unterminated line reports
      // the end.
      co_return checked(std::exchange(pending_, {}));
    }
    // No line feed within the cap: checked turns this into the over-long error. Testing before
    // each read keeps pending_ to at most the cap plus one buffer here.
    if (pending_.size() > line_cap_) co_return checked(std::exchange(pending_, {}));
    CO_TRY(co_await read_more());
  }
}

asio::awaitable<Result<std::string>> ChildLineReader::read_to_end(std::size_t cap) {
  while (!ended_) {
    CO_TRY(co_await read_more());
    if (pending_.size() > cap) {
      failed_ = true;
      co_return fail(AppError::internal("Die Prozessausgabe ist länger als " + std::to_string(cap) + " Bytes."));
    }
  }
  co_return std::exchange(pending_, {});
}

asio::awaitable<Result<void>> ChildLineReader::read_more() {
  if (failed_) co_return fail(AppError::internal("Die Ausgabe des Prozesses ist nicht mehr lesbar."));
  std::array<char, kBufferSize> chunk;
  const auto [error, read] =
      co_await pipe_.async_read_some(asio::buffer(chunk), asio::experimental::as_tuple(asio::use_awaitable));
  // Cancelled by the caller: what was read so far stays for the next call.
  if (error == asio::error::operation_aborted) co_return fail(AppError::cancelled());
  if (error == asio::error::eof) {
    // No return is needed here: at the end of the output `read` is 0 and the append below adds
    // nothing.
    ended_ = true;
  } else if (error) {
    failed_ = true;
    co_return fail(AppError::internal(os_error_text(error.value())));
  }
  pending_.append(chunk.data(), read);
  co_return Result<void>{};
}

std::optional<std::string> ChildLineReader::take_buffered_line() {
  const auto end = pending_.find('\n');
  if (end == std::string::npos) return std::nullopt;
  std::string line = pending_.substr(0, end);
  // With "ab\r\ncd" buffered, the line feed is at 3: "cd" stays for later and the line becomes
  // "ab" once its carriage return is gone.
  pending_.erase(0, end + 1);
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

Result<std::optional<std::string>> ChildLineReader::checked(std::string line) {
  if (line.size() > line_cap_) {
    failed_ = true;
    return fail(AppError::internal("Eine Zeile der Prozessausgabe ist zu lang."));
  }
  // The line is whole and behind it the output is in step: the reader goes on.
  if (!text::is_valid_utf8(line)) return fail(AppError::internal("Die Prozessausgabe ist kein gültiges UTF-8."));
  return std::optional<std::string>(std::move(line));
}

}  // namespace zarvo
