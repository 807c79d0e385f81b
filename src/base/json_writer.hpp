#pragma once
// Ordered JSON writing: records keep their declaration order because the
// caller writes the keys in that order; generic values write their object
// keys in ascending byte order. Two layouts: compact (no spaces, no line
// breaks) and pretty (two-space indentation, "key": value, [] and {} for
// empty containers, no final line break).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace zarvo::json {

enum class Layout : std::uint8_t { compact, pretty };

class Writer {
 public:
  explicit Writer(Layout layout = Layout::compact) : layout_(layout) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Object member name; the value follows with one of the calls below.
  void key(std::string_view name);

  void string(std::string_view text);
  void boolean(bool flag);
  void null();
  void number(std::uint64_t value);
  void number(std::int64_t value);
  void number(std::uint32_t value) { number(static_cast<std::uint64_t>(value)); }
  // Shortest text that reads back to the same value; non-finite as null.
  void number(float value);
  void number(double value);
  // A generic value, its objects in ascending key order.
  void value(const nlohmann::json& value);
  // A value already written as compact JSON text, taken as it stands; in
  // the pretty layout it is laid out like the rest, its order and number
  // forms kept.
  void raw(std::string_view json_text);

  // A text, flag, number or std::nullopt by its type; an optional is its
  // value or null.
  template <class T>
  void put(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      string(value);
    } else if constexpr (std::is_same_v<T, bool>) {
      boolean(value);
    } else if constexpr (std::is_same_v<T, std::nullopt_t>) {
      null();
    } else if constexpr (requires {
                           value.has_value();
                           *value;
                         }) {
      if (value) {
        put(*value);
      } else {
        null();
      }
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
      number(static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
      number(static_cast<std::int64_t>(value));
    } else {
      number(value);
    }
  }
  // key(name), then put(value).
  template <class T>
  void member(std::string_view name, const T& value) {
    key(name);
    put(value);
  }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  friend class Relayout;
  // Text written as one value, as it stands.
  void literal(std::string_view text);
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_and_indent();

  Layout layout_;
  std::string out_;
  // One entry per open container: whether it has a member yet.
  std::vector<bool> has_member_;
  bool after_key_ = false;
};

// JSON string literal with the standard escapes; non-ASCII stays UTF-8, and
// bytes that are no valid UTF-8 (a device or file name can hold them) become
// U+FFFD, so the text is always valid JSON.
void append_quoted(std::string& out, std::string_view text);
std::string quoted(std::string_view text);

// A generic value as compact text (objects in ascending key order).
std::string compact_text(const nlohmann::json& value);

}  // namespace zarvo::json
