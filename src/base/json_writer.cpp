#include "base/json_writer.hpp"

#include <cmath>

#include "base/float_text.hpp"

namespace zarvo::json {

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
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

void Writer::newline_and_indent() {
  out_.push_back('\n');
  out_.append(2 * has_member_.size(), ' ');
}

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
  has_member_.push_back(false);
}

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
  out_ += std::isfinite(value) ? float_json_text(value) : "null";
}

void Writer::number(double value) {
  before_value();
  out_ += std::isfinite(value) ? float_json_text(value) : "null";
}

void Writer::value(const nlohmann::json& value) {
  // Iterative, so a deeply nested value cannot exhaust the stack.
  struct Frame {
    const nlohmann::json* container;
    nlohmann::json::const_iterator next;
  };
  std::vector<Frame> stack;
  const nlohmann::json* current = &value;
  for (;;) {
    if (current != nullptr) {
      switch (current->type()) {
        case nlohmann::json::value_t::object:
          begin_object();
          stack.push_back({current, current->cbegin()});
          break;
        case nlohmann::json::value_t::array:
          begin_array();
          stack.push_back({current, current->cbegin()});
          break;
        case nlohmann::json::value_t::string: string(current->get_ref<const std::string&>()); break;
        case nlohmann::json::value_t::boolean: boolean(current->get<bool>()); break;
        case nlohmann::json::value_t::number_unsigned: number(current->get<std::uint64_t>()); break;
        case nlohmann::json::value_t::number_integer: number(current->get<std::int64_t>()); break;
        case nlohmann::json::value_t::number_float: number(current->get<double>()); break;
        default: null(); break;
      }
      current = nullptr;
    }
    if (stack.empty()) return;
    Frame& top = stack.back();
    if (top.next == top.container->cend()) {
      if (top.container->is_object())
        end_object();
      else
        end_array();
      stack.pop_back();
      continue;
    }
    if (top.container->is_object()) key(top.next.key());
    current = &*top.next;
    ++top.next;
  }
}

std::string compact_text(const nlohmann::json& value) {
  Writer writer;
  writer.value(value);
  return writer.take();
}

}  // namespace zarvo::json
