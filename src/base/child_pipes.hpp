#pragma once
// The parent's ends of a child process's pipes, driven by the async runtime:
// the child's standard input as a writer, its output and error streams as
// readers of whole lines.

#include <asio.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace zarvo {

// Writes to a child's standard input. Closing it (or dropping it) lets the
// child see the end of its input.
class ChildInput {
 public:
  explicit ChildInput(asio::posix::stream_descriptor pipe) : pipe_(std::move(pipe)) {}

  // Writes all of `bytes`. A child that has closed its end gives an error,
  // never a signal.
  asio::awaitable<Result<void>> write(std::string_view bytes);
  void close();

 private:
  asio::posix::stream_descriptor pipe_;
};

// Reads a child's output line by line through a fixed-size buffer.
class ChildLineReader {
 public:
  static constexpr std::size_t kBufferSize = 8 * 1024;
  // Far above any line a tool prints; a longer one means the output is not
  // line-shaped, and holding it all would let the child fill our memory.
  static constexpr std::size_t kDefaultLineCap = 4 * 1024 * 1024;

  explicit ChildLineReader(asio::posix::stream_descriptor pipe, std::size_t line_cap = kDefaultLineCap)
      : pipe_(std::move(pipe)), line_cap_(line_cap) {}

  // The next line without its line feed (nor a carriage return before it);
  // the last line may lack the line feed. None at the end of the output. A
  // read failure, a line that is not valid UTF-8 and a line above the cap
  // are errors; after a read failure or an over-long line the reader is
  // spent, after a line that is not UTF-8 the next call reads the next line.
  //
  // Cancelling the wait loses nothing: a later call goes on where it was.
  asio::awaitable<Result<std::optional<std::string>>> next_line();
  // True once an error left nothing more to read.
  bool spent() const { return failed_; }
  // Everything still to come, as bytes (no UTF-8 check), up to the end of
  // the output; more than `cap` bytes are an error, as a child that prints
  // on and on gives no usable output.
  asio::awaitable<Result<std::string>> read_to_end(std::size_t cap = kDefaultLineCap);

 private:
  // One read of at most a buffer into `pending_`.
  asio::awaitable<Result<void>> read_more();
  std::optional<std::string> take_buffered_line();
  Result<std::optional<std::string>> checked(std::string line);

  asio::posix::stream_descriptor pipe_;
  std::size_t line_cap_;
  std::string pending_;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace zarvo
