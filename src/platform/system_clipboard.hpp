#pragma once
// The clipboard every program of the session shares, as the system offers
// it (borrowing it for an insertion is input/clipboard's): a session in
// which the content is read format by format, or emptied and refilled; a
// counter that moves whenever any program puts something new on it.
//
// Formats are named (MIME types and the like); the text is separate and
// always UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::platform {

using Bytes = std::vector<std::uint8_t>;

class SystemClipboard {
 public:
  virtual ~SystemClipboard() = default;

  // One attempt to begin a session; false while another program holds the
  // clipboard. Every successful open is followed by one close.
  virtual bool open() = 0;
  // Ends the session; what was put in it is published now.
  virtual void close() = 0;

  // Reading, inside a session.
  virtual std::optional<std::string> text() = 0;
  // The non-text formats on offer, in the owner's order; absent when an
  // owner exists but does not say what it holds.
  virtual std::optional<std::vector<std::string>> formats() = 0;
  // Absent when the format cannot be read or is larger than `max_bytes`.
  virtual std::optional<Bytes> read(const std::string& format, std::size_t max_bytes) = 0;

  // Writing, inside a session: empty first, then put text and formats.
  virtual bool empty() = 0;
  virtual bool put_text(const std::string& text) = 0;
  virtual bool put(const std::string& format, const Bytes& data) = 0;
  // Asks clipboard managers to keep what is put in this session out of
  // their history (a text that is only passing through).
  virtual void keep_out_of_history() = 0;

  // Moves on every change of the clipboard's owner or content.
  virtual std::uint64_t change_count() = 0;
  // How often other programs asked for what this program put there: any
  // request (the list of formats included), and the text itself.
  struct Requests {
    std::uint64_t any = 0;
    std::uint64_t text = 0;
  };
  virtual Requests requests() = 0;
};

}  // namespace zarvo::platform
