/*
 * Turns JSON, as text or as a parsed value, into one flat list of tokens that ends with either an
 * end token or a syntax error. For text, nlohmann's SAX parser calls TextCollector, which finds
 * each token's bytes itself by scanning on from a cursor, because the events used here carry no
 * positions. Beside the cursor it keeps a stack of open containers and what may come next;
 * together they let classify_syntax_error name a fault. For a parsed value, walk_json drives a
 * small visitor that fills in member counts and leaves the byte spans at zero.
 */
#include "base/json_tokens.hpp"

#include <optional>

#include <nlohmann/json.hpp>

#include "base/json_syntax_error.hpp"
#include "base/json_walk.hpp"

namespace zarvo::json {

std::size_t skip_whitespace(std::string_view text, std::size_t index) {
  while (index < text.size() && is_json_whitespace(text[index])) ++index;
  return index;
}

Position position_of(std::string_view text, std::size_t index) {
  const std::string_view before = text.substr(0, index);
  const auto last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  std::size_t line = 1;
  for (std::size_t i = 0; i < line_start; ++i)
    if (text[i] == '\n') ++line;
  return {line, index - line_start};
}

namespace {

// Receives the parser's events in text order. cursor_, open_ and expect_ must be brought up to
// date in each event that adds a good token, or later spans and error messages go astray.
// Returning false stops the parse.
class TextCollector {
 public:
  using json = nlohmann::json;
  explicit TextCollector(std::string_view text) : text_(text) {}

  bool null() { return scalar(TokenKind::null, 4); }
  bool boolean(bool value) {
    Token& t = push(TokenKind::boolean, value ? 4 : 5);
    t.bool_value = value;
    return settled();
  }
  bool number_integer(json::number_integer_t value) {
    Token& t = push_number();
    if (leading_zero_before_digit(t)) return false;
    // "-0" is read as a float, so its sign survives.
    if (value == 0 && text_[t.begin] == '-') {
      t.kind = TokenKind::float_number;
      t.float_value = -0.0;
    } else {
      // Signed kind means below zero; zero and above take the unsigned kind, so a value has the
      // same kind whichever event brought it.
      t.kind = value < 0 ? TokenKind::signed_number : TokenKind::unsigned_number;
      t.signed_value = value;
      t.unsigned_value = static_cast<std::uint64_t>(value);
    }
    return settled();
  }
  bool number_unsigned(json::number_unsigned_t value) {
    Token& t = push_number();
    if (leading_zero_before_digit(t)) return false;
    t.kind = TokenKind::unsigned_number;
    t.unsigned_value = value;
    return settled();
  }
  // Needs no check for a leading zero: in 01.5 the parser reports the 0 first, through
  // number_unsigned, and the parse stops there.
  bool number_float(json::number_float_t value, const json::string_t&) {
    Token& t = push_number();
    t.kind = TokenKind::float_number;
    t.float_value = value;
    return settled();
  }
  bool string(json::string_t& value) {
    Token& t = push_string(TokenKind::string);
    t.text = std::move(value);
    return settled();
  }
  bool binary(json::binary_t&) { return false; }
  // The size is not known ahead when reading text, so the argument is ignored and the token's
  // count stays 0.
  bool start_object(std::size_t) {
    push(TokenKind::object_begin, 1);
    open_.push_back('{');
    expect_ = Expect::key_or_object_end;
    return true;
  }
  bool key(json::string_t& name) {
    Token& t = push_string(TokenKind::key);
    t.text = std::move(name);
    // A key completes no value, so settled() would be wrong here: a colon has to come next.
    expect_ = Expect::colon;
    return true;
  }
  bool end_object() { return close(TokenKind::object_end); }
  bool start_array(std::size_t) {
    push(TokenKind::array_begin, 1);
    open_.push_back('[');
    expect_ = Expect::value_or_array_end;
    return true;
  }
  bool end_array() { return close(TokenKind::array_end); }
  // The parser's own position and message are dropped in favour of the ones worked out from the
  // cursor.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return syntax_error(); }

  // Names the fault from what was expected at the end of the last good token.
  bool syntax_error() {
    SyntaxError fault = classify_syntax_error(text_, cursor_, expect_);
    Token t;
    t.kind = TokenKind::syntax_error;
    // The span is empty and sits at the end of the last good token; the place of the fault itself
    // goes into error_index.
    t.begin = t.end = cursor_;
    t.text = std::move(fault.message);
    t.error_index = fault.index;
    t.trailing_comma_in = fault.trailing_comma_in;
    t.element_start = fault.element_start;
    tokens_.push_back(std::move(t));
    failed_ = true;
    return false;
  }

  std::vector<Token> finish() {
    // After a failure the error token is already last and no end token may follow it. The tokens
    // are moved out, so this is called once.
    if (!failed_) {
      Token t;
      t.begin = t.end = text_.size();
      tokens_.push_back(std::move(t));
    }
    return std::move(tokens_);
  }

 private:
  // The parser has already accepted everything up to the event, so the
  // bytes between tokens are only white space, ',' and ':'.
  std::size_t token_start() {
    // In {"a" : 1} the cursor is at 4 after the key, and the scan stops at the 1, index 7.
    std::size_t i = cursor_;
    while (i < text_.size() && (is_json_whitespace(text_[i]) || text_[i] == ',' || text_[i] == ':')) ++i;
    return i;
  }
  // The returned reference points into tokens_ and holds only until the next push. Callers that
  // pass length 0 measure the token themselves and then set both its end and the cursor.
  Token& push(TokenKind kind, std::size_t length) {
    Token t;
    t.kind = kind;
    t.begin = token_start();
    t.end = t.begin + length;
    cursor_ = t.end;
    tokens_.push_back(std::move(t));
    return tokens_.back();
  }
  Token& push_number() {
    Token& t = push(TokenKind::unsigned_number, 0);
    std::size_t i = t.begin;
    while (i < text_.size() && std::string_view("0123456789+-.eE").find(text_[i]) != std::string_view::npos) ++i;
    t.end = cursor_ = i;
    return t;
  }
  Token& push_string(TokenKind kind) {
    Token& t = push(kind, 0);
    // A backslash takes the next byte with it, so an escaped quote does not end the token: "a\"b"
    // goes from index 2 to 4 and closes at 5, which gives end 6.
    std::size_t i = t.begin + 1;
    while (i < text_.size() && text_[i] != '"') i += text_[i] == '\\' ? 2 : 1;
    t.end = cursor_ = i + 1;
    return t;
  }
  // nlohmann reads "01" as 0 followed by a stray 1; it is one bad number.
  bool leading_zero_before_digit(const Token& number) {
    const std::size_t zero = number.begin + (text_[number.begin] == '-' ? 1 : 0);
    // A lone 0, or one followed by a point or an exponent, is a good number; only a digit right
    // after it is refused.
    if (text_[zero] != '0' || zero + 1 >= text_.size() || !is_ascii_digit(text_[zero + 1])) return false;
    tokens_.pop_back();
    Token t;
    t.kind = TokenKind::syntax_error;
    t.begin = t.end = cursor_ = number.begin;
    t.text = "invalid number";
    // Counts the zero and the digit after it as consumed: 3 for -01 at the start of a text, where
    // the zero is at index 1.
    t.error_index = zero + 2;
    tokens_.push_back(std::move(t));
    failed_ = true;
    return true;
  }
  bool scalar(TokenKind kind, std::size_t length) {
    push(kind, length);
    return settled();
  }
  bool close(TokenKind kind) {
    push(kind, 1);
    // Popped before settled(), so that what comes next is judged by the parent: after the inner
    // bracket of [[1],2] a comma or the outer end is expected.
    open_.pop_back();
    return settled();
  }
  bool settled() {
    expect_ = open_.empty()         ? Expect::end
              : open_.back() == '{' ? Expect::comma_or_object_end
                                    : Expect::comma_or_array_end;
    return true;
  }

  std::string_view text_;
  std::size_t cursor_ = 0;
  std::vector<Token> tokens_;
  std::vector<char> open_;
  Expect expect_ = Expect::value;
  bool failed_ = false;
};

void push_scalar(std::vector<Token>& out, const nlohmann::json& value) {
  Token t;
  using V = nlohmann::json::value_t;
  switch (value.type()) {
    case V::string:
      t.kind = TokenKind::string;
      t.text = value.get_ref<const std::string&>();
      break;
    case V::boolean:
      t.kind = TokenKind::boolean;
      t.bool_value = value.get<bool>();
      break;
    case V::number_unsigned:
      t.kind = TokenKind::unsigned_number;
      t.unsigned_value = value.get<std::uint64_t>();
      break;
    case V::number_integer:
      t.signed_value = value.get<std::int64_t>();
      // Matches the text path: a signed integer of zero or more gets the unsigned kind, so 5 reads
      // the same however the value stored it.
      t.kind = t.signed_value < 0 ? TokenKind::signed_number : TokenKind::unsigned_number;
      t.unsigned_value = static_cast<std::uint64_t>(t.signed_value);
      break;
    case V::number_float:
      t.kind = TokenKind::float_number;
      t.float_value = value.get<double>();
      break;
    // Null ends up here, and so does any kind that JSON text cannot express, such as binary.
    default: t.kind = TokenKind::null; break;
  }
  out.push_back(std::move(t));
}

}  // namespace

std::vector<Token> tokenize_text(std::string_view text) {
  TextCollector collector(text);
  // nlohmann skips a byte-order mark; for us it is no white space, so a
  // text that starts with one holds no value.
  if (text.starts_with("\xEF\xBB\xBF")) {
    // The cursor is still 0 and a value is expected, so the first byte of the mark is reported as
    // "expected value" at index 1.
    collector.syntax_error();
    return collector.finish();
  }
  // The last argument makes the parser refuse anything but white space after the value. Its result
  // can be ignored, since a failure is already recorded as the last token.
  nlohmann::json::sax_parse(text.begin(), text.end(), &collector, nlohmann::json::input_format_t::json, true);
  return collector.finish();
}

std::vector<Token> tokenize_value(const nlohmann::json& value) {
  struct Visitor {
    std::vector<Token>& out;
    void begin(const nlohmann::json& container) {
      Token t;
      t.kind = container.is_object() ? TokenKind::object_begin : TokenKind::array_begin;
      t.count = container.size();
      out.push_back(std::move(t));
    }
    void end(const nlohmann::json& container) {
      Token t;
      t.kind = container.is_object() ? TokenKind::object_end : TokenKind::array_end;
      out.push_back(std::move(t));
    }
    void key(const std::string& name) {
      Token t;
      t.kind = TokenKind::key;
      t.text = name;
      out.push_back(std::move(t));
    }
    void scalar(const nlohmann::json& v) { push_scalar(out, v); }
  };
  std::vector<Token> out;
  walk_json(value, Visitor{out});
  // A default token has kind end and closes the list as in the text path.
  out.push_back(Token{});
  return out;
}

}  // namespace zarvo::json
