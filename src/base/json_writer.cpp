/*
 * Builds JSON text by appending to one string, in a compact or an indented layout. Values, keys
 * and opening brackets first pass through before_value, which decides on the comma and the line
 * break from two pieces of state: a stack with one flag per open container, and a mark that a key
 * was just written. Callers must therefore pair each begin with its end and follow each key with
 * exactly one value; the writer does not check this. Whole parsed values and ready-made JSON text
 * are replayed through the same calls, so they take on the layout around them.
 */
#include "base/json_writer.hpp"

#include <cmath>

#include "base/float_text.hpp"
#include "base/json_walk.hpp"
#include "base/text.hpp"

namespace zarvo::json {

void append_quoted(std::string& out, std::string_view text) {
  if (!text::is_valid_utf8(text)) {
    // Text that is not UTF-8 is converted first and quoted from the start. The recursion ends
    // because the converted text passes the check.
    append_quoted(out, text::valid_utf8(text));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters;
    // unsigned, they are copied unchanged in the default case.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

std::string quoted(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out;
}

void Writer::newline_and_indent() {
  out_.push_back('\n');
  // The stack's size is the nesting depth, so a member two containers deep gets four spaces.
  out_.append(2 * has_member_.size(), ' ');
}

// For {"a":1,"b":2} the key a finds the flag false and sets it, its value only clears after_key_,
// and the key b finds the flag true and writes the comma. At the top level nothing is written.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_member_.empty()) return;
  if (has_member_.back()) out_.push_back(',');
  has_member_.back() = true;
  if (layout_ == Layout::pretty) newline_and_indent();
}

void Writer::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  // Pushed after before_value, which must still mark the new container as a member of its parent.
  has_member_.push_back(false);
}

// Needs an open container. The flag is popped before the indent, so the bracket lines up with the
// parent's members, and an empty container stays on one line as [] or {}.
void Writer::close(char bracket) {
  const bool had_member = has_member_.back();
  has_member_.pop_back();
  if (layout_ == Layout::pretty && had_member) newline_and_indent();
  out_.push_back(bracket);
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view name) {
  before_value();
  append_quoted(out_, name);
  out_ += layout_ == Layout::pretty ? ": " : ":";
  // Set only after before_value has run; set earlier, it would swallow the comma before this key.
  after_key_ = true;
}

void Writer::string(std::string_view text) {
  before_value();
  append_quoted(out_, text);
}

void Writer::boolean(bool flag) {
  before_value();
  out_ += flag ? "true" : "false";
}

// Replays compact JSON text through a pretty writer, one token at a time.
class Relayout final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit Relayout(Writer& writer) : w_(writer) {}

  bool null() override { return w_.null(), true; }
  bool boolean(bool value) override { return w_.boolean(value), true; }
  bool number_integer(number_integer_t value) override { return w_.number(std::int64_t{value}), true; }
  bool number_unsigned(number_unsigned_t value) override { return w_.number(std::uint64_t{value}), true; }
  // Passes on the number as it was spelled, so 1.50 stays 1.50. Integers too large for 64 bits
  // also arrive here and keep all their digits.
  bool number_float(number_float_t, const string_t& text) override { return w_.literal(text), true; }
  bool string(string_t& value) override { return w_.string(value), true; }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return w_.begin_object(), true; }
  bool key(string_t& name) override { return w_.key(name), true; }
  bool end_object() override { return w_.end_object(), true; }
  bool start_array(std::size_t) override { return w_.begin_array(), true; }
  bool end_array() override { return w_.end_array(), true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  Writer& w_;
};

// Appends without quoting or checking, so the caller must pass one complete JSON value.
void Writer::literal(std::string_view text) {
  before_value();
  out_ += text;
}

void Writer::raw(std::string_view json_text) {
  if (layout_ == Layout::pretty) {
    // Checked whole first: a text that is no JSON is taken as it stands
    // rather than half replayed.
    if (nlohmann::json::accept(json_text)) {
      Relayout relayout(*this);
      // The replayed events call before_value themselves, so nothing may be written ahead of them
      // here.
      if (nlohmann::json::sax_parse(json_text, &relayout)) return;
    }
  }
  // In the compact layout the text goes in unparsed, with whatever white space it has.
  literal(json_text);
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::number(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void Writer::number(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void Writer::number(float value) {
  before_value();
  // JSON has no form for infinity or NaN, so both are written as null.
  out_ += std::isfinite(value) ? float_json_text(value) : "null";
}

void Writer::number(double value) {
  before_value();
  out_ += std::isfinite(value) ? float_json_text(value) : "null";
}

// walk_json keeps its own stack, so a deeply nested value does not use up the call stack, and it
// ends each container it begins, which keeps has_member_ balanced.
void Writer::value(const nlohmann::json& value) {
  struct Visitor {
    Writer& w;
    void begin(const nlohmann::json& container) { container.is_object() ? w.begin_object() : w.begin_array(); }
    void end(const nlohmann::json& container) { container.is_object() ? w.end_object() : w.end_array(); }
    void key(const std::string& name) { w.key(name); }
    void scalar(const nlohmann::json& v) {
      using V = nlohmann::json::value_t;
      switch (v.type()) {
        case V::string: w.string(v.get_ref<const std::string&>()); break;
        case V::boolean: w.boolean(v.get<bool>()); break;
        case V::number_unsigned: w.number(v.get<std::uint64_t>()); break;
        case V::number_integer: w.number(v.get<std::int64_t>()); break;
        case V::number_float: w.number(v.get<double>()); break;
        // Null, and kinds without a JSON form such as binary, are written as null.
        default: w.null(); break;
      }
    }
  };
  walk_json(value, Visitor{*this});
}

// Integers give the same digits whether stored as signed or unsigned, so those two forms do not
// make the texts differ.
std::string compact_text(const nlohmann::json& value) {
  Writer writer;
  writer.value(value);
  return writer.take();
}

}  // namespace zarvo::json
