#pragma once
// The program's JSON rule. Every JSON text it takes in, from its own files or
// from the wire (pages, add-ons, Discord, data services, release lists), is
// read here: typed records with the strict rules below, an open shape with
// read_value or read_json_text. Every JSON text it puts out is written with
// json::Writer (base/json_writer), in one of its two layouts: a record member
// by member in its declared order. nlohmann::json is used directly only as
// the in-memory value of an open shape between this reader and that writer:
// what came in and goes on (a page's payload, an add-on's settings, a
// release list) or a message built around such a value (Discord's frames, an
// add-on request), written whole with Writer::value or compact_text, keys in
// ascending order. Its own parse() and dump() are not used: they know
// neither the depth limit nor the writer's number forms.
//
// Strict reading of typed records, with the rules and messages the
// stored files and their users rely on: unknown keys are skipped with their whole value, a key given twice in a record
// is an error, a record may also come as an array of its values in declaration order, containers nest at most 127
// levels (skipped values excepted), and every error from a text ends with " at line L column C".
//
// Reads return false once an error is recorded; the first error wins and the
// caller drops whatever it read so far. A record reader is a function that
// matches field indexes to member reads, e.g.
//
//   reader.read_record(kShape, [&](std::size_t field) {
//     switch (field) { case 0: return reader.read_bool(s.flag); ... }
//   });

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_text.hpp"
#include "base/json_tokens.hpp"

namespace zarvo::json {

struct ReadError {
  std::string message;
  std::optional<Position> position;  // text input only

  // The message, and for text input " at line L column C".
  std::string text() const;
};

// A record's type name (for "struct Name"), its keys in declaration order,
// and how many leading fields must be present.
struct RecordShape {
  std::string_view name;
  std::span<const std::string_view> fields;
  std::size_t required = 0;
};

class Reader {
 public:
  // `text` must be well-formed UTF-8 and outlive the reader.
  static Reader from_text(std::string_view text);
  // A value already parsed: no positions, no depth limit; an over-long
  // array form is "fewer elements in array".
  static Reader from_value(const nlohmann::json& value);

  bool read_bool(bool& out);
  bool read_u32(std::uint32_t& out);
  bool read_u64(std::uint64_t& out);
  // Any number, rounded to the nearest float (beyond range: infinite).
  bool read_f32(float& out);
  bool read_string(std::string& out);
  // One of `words` (or an object whose single key is the word, with null);
  // `out` is the word's index.
  bool read_enum(std::span<const std::string_view> words, std::uint8_t& out);
  // Any JSON value, kept as it is; in an object a later key replaces an
  // earlier one.
  bool read_value(nlohmann::json& out);

  // Consumes a null and returns true, or leaves anything else in place.
  bool take_null();
  template <class T, class ReadInner>
  bool read_optional(std::optional<T>& out, ReadInner&& read_inner) {
    if (take_null()) {
      out.reset();
      return true;
    }
    T value{};
    if (!read_inner(value)) return false;
    out = std::move(value);
    return true;
  }

  // A JSON array; `read_element` reads one element.
  bool read_sequence(const std::function<bool()>& read_element);
  // A JSON object with any keys; `read_entry` reads the value of that key.
  bool read_map(const std::function<bool(std::string key)>& read_entry);
  bool read_string_list(std::vector<std::string>& out);
  bool read_string_map(std::map<std::string, std::string>& out);
  // Each value kept as its compact text.
  bool read_text_map(std::map<std::string, Text>& out);

  // A record in object or array form; `read_field` reads field `index`.
  bool read_record(const RecordShape& shape, const std::function<bool(std::size_t index)>& read_field);

  // Skips one value of any depth (no depth limit, no recursion).
  bool skip_value();
  // Where the reader stands. A value skipped from there can be read once its
  // meaning is known, with all the checks of the typed reads (a repeated key
  // included): `read_again` reads from `place` and, when that succeeds,
  // goes on where the reader stood before.
  std::size_t place() const { return next_; }
  bool read_again(std::size_t place, const std::function<bool()>& read);
  // After the top-level value only white space may follow.
  bool finish();

  bool failed() const { return error_.has_value(); }
  const std::optional<ReadError>& error() const { return error_; }
  std::string error_text() const { return error_ ? error_->text() : std::string(); }

  // Records an error of the caller's own making at the reader's current
  // place (after the last consumed token).
  bool fail_here(std::string message);

 private:
  Reader(std::vector<Token> tokens, std::optional<std::string_view> text);

  const Token& peek() const { return tokens_[next_]; }
  const Token& take();
  bool fail(std::string message, std::optional<std::size_t> index);
  bool fail_syntax(const Token& token);
  bool invalid_type(std::string_view expected);
  bool enter(const Token& container);
  void leave();
  bool read_unsigned(std::uint64_t max, std::string_view type, std::uint64_t& out);
  bool read_container(TokenKind open_kind, std::string_view expected, const std::function<bool()>& read_member);
  bool read_enum_object(std::span<const std::string_view> words, std::uint8_t& out);
  bool read_record_object(const RecordShape& shape, const std::function<bool(std::size_t)>& read_field);
  bool read_record_array(const RecordShape& shape, const std::function<bool(std::size_t)>& read_field);

  std::vector<Token> tokens_;
  std::size_t next_ = 0;
  std::optional<std::string_view> text_;
  std::size_t consumed_ = 0;
  int depth_budget_ = 128;
  int skipping_ = 0;
  std::optional<ReadError> error_;
};

// A whole text as one value of any shape (read_value's rules, nothing but
// white space after it); text that is not UTF-8 fails with kInvalidUtf8Text.
std::expected<nlohmann::json, ReadError> read_json_text(std::string_view text);

}  // namespace zarvo::json
