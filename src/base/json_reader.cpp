/*
 * Reads typed values from a list of tokens made either from JSON text or from a parsed value. Each
 * read method looks at the token under the cursor, takes what it accepts and returns false on
 * failure, which callers pass straight up. The first failure is kept as the reader's error, so
 * later ones cannot hide the cause. Text input also brings positions in messages, a nesting limit
 * and some wordings of its own, which is why many branches test text_. A caller reads its value
 * and then calls finish to make sure nothing follows.
 */
#include "base/json_reader.hpp"

#include <algorithm>
#include <limits>

#include "base/json_read_messages.hpp"
#include "base/json_writer.hpp"
#include "base/read_file.hpp"
#include "base/text.hpp"

namespace zarvo::json {
namespace {

// The index is narrowed to eight bits, so a list may hold at most 256 words. With a repeated word
// the first place counts.
std::optional<std::uint8_t> word_index(std::span<const std::string_view> words, std::string_view word) {
  const auto it = std::find(words.begin(), words.end(), word);
  if (it == words.end()) return std::nullopt;
  return static_cast<std::uint8_t>(it - words.begin());
}

bool is_container_begin(TokenKind kind) { return kind == TokenKind::object_begin || kind == TokenKind::array_begin; }
bool is_container_end(TokenKind kind) { return kind == TokenKind::object_end || kind == TokenKind::array_end; }

}  // namespace

std::string ReadError::text() const {
  if (!position) return message;
  return message + " at line " + std::to_string(position->line) + " column " + std::to_string(position->column);
}

Reader::Reader(std::vector<Token> tokens, std::optional<std::string_view> text)
    : tokens_(std::move(tokens)), text_(text) {}

Reader Reader::from_text(std::string_view text) { return Reader(tokenize_text(text), text); }
Reader Reader::from_value(const nlohmann::json& value) { return Reader(tokenize_value(value), std::nullopt); }

// Returns a reference into tokens_, which stays valid as the cursor moves; callers peek at a
// token, take it and go on using it. consumed_ becomes the end of that token, the place fail_here
// reports.
const Token& Reader::take() {
  const Token& t = tokens_[next_];
  // The last token (end or syntax error) is never passed.
  if (next_ + 1 < tokens_.size()) ++next_;
  consumed_ = t.end;
  return t;
}

// Always returns false, so that a caller can write `return fail(...)`. Only the first error is
// stored.
bool Reader::fail(std::string message, std::optional<std::size_t> index) {
  if (error_) return false;
  ReadError e{std::move(message), std::nullopt};
  // Callers often pass the index just past a character, begin + 1, which may lie beyond the text;
  // it is cut back to the text's size.
  if (text_ && index) e.position = position_of(*text_, std::min(*index, text_->size()));
  error_ = std::move(e);
  return false;
}

bool Reader::fail_here(std::string message) { return fail(std::move(message), consumed_); }

bool Reader::fail_syntax(const Token& token) {
  std::string message = token.text;
  // Skipping a value never sees a trailing comma as such: the comma is
  // taken and then the next value or key is missing.
  if (skipping_ > 0 && token.trailing_comma_in == '[') message = "expected value";
  if (skipping_ > 0 && token.trailing_comma_in == '{') message = "key must be a string";
  return fail(std::move(message), token.error_index);
}

// The value at hand is not what the field takes. A scalar is consumed first
// (the message names its end); a container is not (the message names the
// place before it).
bool Reader::invalid_type(std::string_view expected) {
  const Token& t = peek();
  if (t.kind == TokenKind::syntax_error) return fail_syntax(t);
  std::string message = "invalid type: " + unexpected_text(t) + ", expected " + std::string(expected);
  if (is_container_begin(t.kind)) return fail(std::move(message), t.begin);
  return fail(std::move(message), take().end);
}

// Each successful enter needs a leave once the closing token is taken. The budget is counted down
// before the test, so a budget of N allows N - 1 open containers. Reads that fail skip the leave,
// as the error ends the reading anyway.
bool Reader::enter(const Token& container) {
  if (text_ && --depth_budget_ == 0) return fail("recursion limit exceeded", container.begin + 1);
  take();
  return true;
}

void Reader::leave() {
  if (text_) ++depth_budget_;
}

bool Reader::read_bool(bool& out) {
  if (peek().kind != TokenKind::boolean) return invalid_type("a boolean");
  out = take().bool_value;
  return true;
}

// A number of the right kind but out of range is an "invalid value", anything else an "invalid
// type". For a u32, 4294967296 is refused here, one above the maximum.
bool Reader::read_unsigned(std::uint64_t max, std::string_view type, std::uint64_t& out) {
  const Token& t = peek();
  if (t.kind == TokenKind::unsigned_number) {
    take();
    if (t.unsigned_value > max)
      return fail("invalid value: integer `" + std::to_string(t.unsigned_value) + "`, expected " + std::string(type),
                  t.end);
    out = t.unsigned_value;
    return true;
  }
  // A signed token is refused whatever its value; for -1 the message reads "invalid value: integer
  // `-1`, expected u32".
  if (t.kind == TokenKind::signed_number) {
    take();
    return fail("invalid value: integer `" + std::to_string(t.signed_value) + "`, expected " + std::string(type),
                t.end);
  }
  return invalid_type(type);
}

bool Reader::read_u32(std::uint32_t& out) {
  std::uint64_t value = 0;
  if (!read_unsigned(std::numeric_limits<std::uint32_t>::max(), "u32", value)) return false;
  out = static_cast<std::uint32_t>(value);
  return true;
}

bool Reader::read_u64(std::uint64_t& out) {
  return read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64", out);
}

// Integers are accepted too and rounded to the nearest float: 16777217 becomes 16777216.
bool Reader::read_f32(float& out) {
  const Token& t = peek();
  switch (t.kind) {
    case TokenKind::unsigned_number: out = static_cast<float>(take().unsigned_value); return true;
    case TokenKind::signed_number: out = static_cast<float>(take().signed_value); return true;
    case TokenKind::float_number: out = static_cast<float>(take().float_value); return true;
    default: return invalid_type("f32");
  }
}

bool Reader::read_string(std::string& out) {
  if (peek().kind != TokenKind::string) return invalid_type("a string");
  out = take().text;
  return true;
}

// A probe: false means only that no null is here. No error is set and the cursor stays, so the
// caller can go on to read a value.
bool Reader::take_null() {
  if (peek().kind != TokenKind::null) return false;
  take();
  return true;
}

bool Reader::read_enum(std::span<const std::string_view> words, std::uint8_t& out) {
  const Token& t = peek();
  if (t.kind == TokenKind::string) {
    take();
    const auto index = word_index(words, t.text);
    if (!index) return fail(unknown_variant(t.text, words), t.end);
    out = *index;
    return true;
  }
  if (t.kind == TokenKind::object_begin) return read_enum_object(words, out);
  if (t.kind == TokenKind::syntax_error) return fail_syntax(t);
  if (!text_) return invalid_type("string or map");
  return fail("expected value", t.begin + 1);
}

// {"word": null}: the word as the single key of an object.
bool Reader::read_enum_object(std::span<const std::string_view> words, std::uint8_t& out) {
  const Token& open = peek();
  // A parsed value knows its member count, so a wrong one is refused up front. In text, an empty
  // object or a second member shows up only at the tokens below.
  if (!text_ && open.count != 1) {
    take();
    return fail("invalid value: map, expected map with a single key", std::nullopt);
  }
  if (!enter(open)) return false;
  const Token& key = peek();
  if (key.kind == TokenKind::syntax_error) return fail_syntax(key);
  if (key.kind != TokenKind::key) return fail("expected value", key.begin + 1);
  take();
  const auto index = word_index(words, key.text);
  if (!index) return fail(unknown_variant(key.text, words), key.end);
  if (!take_null()) return invalid_type("unit");
  const Token& close = peek();
  if (close.kind == TokenKind::syntax_error) return fail_syntax(close);
  if (close.kind != TokenKind::object_end) {
    return fail("expected value", text_ ? std::optional(skip_whitespace(*text_, consumed_)) : std::nullopt);
  }
  take();
  leave();
  // Set last, so a failed read leaves the caller's value as it was.
  out = *index;
  return true;
}

// Must start at a value, not at a closing token, because that would pop from an empty `open`. On
// failure `out` may hold a partly built value.
bool Reader::read_value(nlohmann::json& out) {
  // Iterative, so that only the depth budget limits the nesting.
  std::vector<nlohmann::json*> open;
  std::string pending_key;
  auto place = [&](nlohmann::json value) -> nlohmann::json* {
    if (open.empty()) {
      out = std::move(value);
      return &out;
    }
    nlohmann::json& parent = *open.back();
    if (parent.is_object()) {
      // A repeated key finds the slot made earlier and replaces its value, so the last one wins. A
      // nested object may overwrite pending_key, since the slot for it exists by then.
      nlohmann::json& slot = parent[pending_key];
      slot = std::move(value);
      return &slot;
    }
    parent.push_back(std::move(value));
    return &parent.back();
  };
  do {
    const Token& t = peek();
    switch (t.kind) {
      case TokenKind::syntax_error: return fail_syntax(t);
      case TokenKind::object_begin:
      case TokenKind::array_begin:
        if (!enter(t)) return false;
        open.push_back(place(t.kind == TokenKind::object_begin ? nlohmann::json::object() : nlohmann::json::array()));
        continue;
      case TokenKind::object_end:
      case TokenKind::array_end:
        take();
        leave();
        open.pop_back();
        // `continue` in a do-while goes to the condition, so closing the outermost container ends
        // the loop. A lone scalar ends it as well, because `open` was never filled.
        continue;
      case TokenKind::key: pending_key = take().text; continue;
      case TokenKind::string: place(take().text); break;
      case TokenKind::boolean: place(take().bool_value); break;
      case TokenKind::unsigned_number: place(take().unsigned_value); break;
      case TokenKind::signed_number: place(take().signed_value); break;
      case TokenKind::float_number: place(take().float_value); break;
      case TokenKind::null:
        take();
        place(nullptr);
        break;
      case TokenKind::end: return fail_here("EOF while parsing a value");
    }
  } while (!open.empty());
  return true;
}

// A sequence or a map: its members up to the closing token.
bool Reader::read_container(TokenKind open_kind, std::string_view expected, const std::function<bool()>& read_member) {
  const Token& open = peek();
  if (open.kind != open_kind) return invalid_type(expected);
  if (!enter(open)) return false;
  for (;;) {
    const Token& t = peek();
    if (t.kind == TokenKind::syntax_error) return fail_syntax(t);
    if (is_container_end(t.kind)) break;
    if (!read_member()) return false;
  }
  take();
  leave();
  return true;
}

bool Reader::read_sequence(const std::function<bool()>& read_element) {
  return read_container(TokenKind::array_begin, "a sequence", read_element);
}

bool Reader::read_map(const std::function<bool(std::string key)>& read_entry) {
  // The key is taken before read_entry runs, so the callback finds the cursor at the value.
  return read_container(TokenKind::object_begin, "a map", [&] { return read_entry(take().text); });
}

bool Reader::read_string_list(std::vector<std::string>& out) {
  out.clear();
  // The element is added before it is read, so a failure leaves an empty string at the end of the
  // list.
  return read_sequence([&] { return read_string(out.emplace_back()); });
}

bool Reader::read_string_map(std::map<std::string, std::string>& out) {
  out.clear();
  // A repeated key overwrites the earlier entry, unlike in read_record, which refuses it.
  return read_map([&](std::string key) { return read_string(out[std::move(key)]); });
}

bool Reader::read_text_map(std::map<std::string, Text>& out) {
  out.clear();
  return read_map([&](std::string key) {
    nlohmann::json value;
    if (!read_value(value)) return false;
    // The text is written anew from the value instead of cut from the source, so this also works
    // for a reader without text.
    out[std::move(key)] = Text{compact_text(value)};
    return true;
  });
}

// A record may come as an object or as an array. read_field gets an index into shape.fields and
// must take exactly one value; it is not called for absent fields, which keep what the caller put
// there.
bool Reader::read_record(const RecordShape& shape, const std::function<bool(std::size_t)>& read_field) {
  const Token& open = peek();
  if (open.kind == TokenKind::object_begin) return read_record_object(shape, read_field);
  if (open.kind == TokenKind::array_begin) return read_record_array(shape, read_field);
  return invalid_type("struct " + std::string(shape.name));
}

// {"key": value, ...}: unknown keys skipped, a repeated key refused, the
// required fields checked at the closing brace.
bool Reader::read_record_object(const RecordShape& shape, const std::function<bool(std::size_t)>& read_field) {
  if (!enter(peek())) return false;
  std::vector<bool> seen(shape.fields.size(), false);
  for (;;) {
    const Token& t = peek();
    if (t.kind == TokenKind::syntax_error) return fail_syntax(t);
    if (t.kind == TokenKind::object_end) break;
    const Token& key = take();
    const auto it = std::find(shape.fields.begin(), shape.fields.end(), key.text);
    if (it == shape.fields.end()) {
      if (!skip_value()) return false;
      continue;
    }
    const auto index = static_cast<std::size_t>(it - shape.fields.begin());
    // Only known fields are tracked; an unknown key may repeat, as each of its values is skipped.
    if (seen[index]) {
      return fail("duplicate field `" + key.text + "`",
                  text_ ? std::optional(skip_whitespace(*text_, key.end)) : std::nullopt);
    }
    seen[index] = true;
    if (!read_field(index)) return false;
  }
  take();
  leave();
  // `required` is a count, so required fields must come first in shape.fields. With fields a, b, c
  // and 2 required, {"a": 1} fails with "missing field `b`", while a missing c is fine.
  for (std::size_t i = 0; i < shape.required; ++i)
    if (!seen[i]) return fail_here("missing field `" + std::string(shape.fields[i]) + "`");
  return true;
}

// [value, ...]: the fields in declaration order, no more than the record
// has and at least the required ones.
bool Reader::read_record_array(const RecordShape& shape, const std::function<bool(std::size_t)>& read_field) {
  const Token& open = peek();
  const std::size_t length = open.count;
  if (!enter(open)) return false;
  std::size_t index = 0;
  for (;; ++index) {
    const Token& t = peek();
    // All fields are filled and yet another element has begun, only to turn out malformed. The
    // surplus element is reported rather than its syntax error.
    if (index == shape.fields.size() && t.kind == TokenKind::syntax_error && t.element_start)
      return fail("trailing characters", *t.element_start + 1);
    if (t.kind == TokenKind::syntax_error) return fail_syntax(t);
    if (t.kind == TokenKind::array_end) break;
    if (index == shape.fields.size()) {
      // A parsed value has no position to point at, so the message gives its length instead.
      if (!text_)
        return fail("invalid length " + std::to_string(length) + ", expected fewer elements in array", std::nullopt);
      return fail("trailing characters", t.begin + 1);
    }
    if (!read_field(index)) return false;
  }
  take();
  leave();
  // `index` is now the number of elements read. With 3 fields and 2 required, [1] gives "invalid
  // length 1" and names 3 elements, the full count, not the required one.
  if (index < shape.required) {
    return fail_here("invalid length " + std::to_string(index) + ", expected struct " + std::string(shape.name) +
                     " with " + std::to_string(shape.fields.size()) + " elements");
  }
  return true;
}

bool Reader::skip_value() {
  // Tells fail_syntax to use the wording for skipped values. It is counted down again on both ways
  // out.
  ++skipping_;
  int depth = 0;
  do {
    const Token& t = peek();
    if (t.kind == TokenKind::syntax_error) {
      fail_syntax(t);
      --skipping_;
      return false;
    }
    // A scalar leaves the depth at 0 and ends the loop after one token; a container runs on to its
    // matching end. Skipping does not call enter, so it uses none of the depth budget.
    take();
    if (is_container_begin(t.kind)) ++depth;
    if (is_container_end(t.kind)) --depth;
  } while (depth > 0);
  --skipping_;
  return true;
}

// Jumps to the token index `place`, reads there and puts the cursor back where it was. After a
// failure the cursor is not restored, as the stored error is final.
bool Reader::read_again(std::size_t place, const std::function<bool()>& read) {
  const auto next = next_;
  const auto consumed = consumed_;
  next_ = place;
  if (!read()) return false;
  next_ = next;
  consumed_ = consumed;
  return true;
}

// Succeeds only if no read has failed and the end token is next, so text after a complete value is
// an error.
bool Reader::finish() {
  if (error_) return false;
  const Token& t = peek();
  if (t.kind == TokenKind::end) return true;
  if (t.kind == TokenKind::syntax_error) return fail_syntax(t);
  return fail("trailing characters", t.begin + 1);
}

std::expected<nlohmann::json, ReadError> read_json_text(std::string_view text) {
  // Checked before the tokens are made; the error carries no position.
  if (!text::is_valid_utf8(text)) return std::unexpected(ReadError{kInvalidUtf8Text, std::nullopt});
  auto reader = Reader::from_text(text);
  nlohmann::json value;
  // Reading the error without a test relies on every false from read_value and finish having gone
  // through fail.
  if (!reader.read_value(value) || !reader.finish()) return std::unexpected(*reader.error());
  return value;
}

}  // namespace zarvo::json
