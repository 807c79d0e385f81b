/*
 * Turns floating-point values into shortest round-trip text. Both layouts first settle non-finite
 * values and zero, then have std::to_chars find the shortest digits, which shortest_decimal splits
 * into a digit string and a decimal point position. What remains is string work: placing the
 * point, padding with zeros or writing an exponent, so no further rounding happens.
 */
#include "base/float_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zarvo {
namespace {

// value = digits x 10^(point - digits.size()): `point` is where the decimal
// point stands counted from the first digit.
struct Decimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

// 1.5e-7 arrives as "1.5e-07" and becomes digits "15" with point -6, since 15 x 10^(-6 - 2) is the
// value again. Callers pass finite values only; "inf" or "nan" has no exponent to split off.
template <class F>
Decimal shortest_decimal(F value) {
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  (void)ec;
  std::string_view text(buffer.data(), end);
  Decimal out;
  if (!text.empty() && text.front() == '-') {
    out.negative = true;
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  for (char c : text.substr(0, e))
    if (c != '.') out.digits.push_back(c);
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  // std::from_chars rejects a leading plus sign but accepts a minus.
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  // Scientific form has one digit before its point, hence the one added.
  out.point = exponent + 1;
  return out;
}

template <class F>
std::string non_finite_text(F value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

// Layout limits differ between the two widths: decimal notation up to
// `max_point` integer digits and down to `min_point` (exclusive) leading
// fractional zeros, exponent notation beyond.
template <class F>
std::string json_text(F value, int max_point, int min_point) {
  if (!std::isfinite(value)) return non_finite_text(value);
  // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so that
  // gives "-0.0".
  const bool negative = std::signbit(value);
  std::string out = negative ? "-" : "";
  if (value == 0) return out + "0.0";
  const Decimal d = shortest_decimal(value);
  const int length = static_cast<int>(d.digits.size());
  const int kk = d.point;
  const int k = kk - length;
  // Whole number: 4000 has digits "4" and point 4, so three zeros and ".0" follow.
  if (0 <= k && kk <= max_point) {
    out += d.digits;
    out.append(static_cast<std::size_t>(kk - length), '0');
    out += ".0";
  } else if (0 < kk && kk <= max_point) {
    out += d.digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(kk));
  } else if (min_point < kk && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += d.digits;
  } else {
    out += d.digits.front();
    if (length > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

}  // namespace

// As a double, 1e15 (point 16) is still written out, while 1e16 (point 17) takes an exponent.
std::string float_json_text(double value) { return json_text(value, 16, -5); }
std::string float_json_text(float value) { return json_text(value, 13, -6); }

std::string float_plain_text(float value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  std::string out = std::signbit(value) ? "-" : "";
  if (value == 0) return out + "0";
  const Decimal d = shortest_decimal(value);
  const int length = static_cast<int>(d.digits.size());
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  } else if (d.point >= length) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - length), '0');
  } else {
    out += d.digits.substr(0, static_cast<std::size_t>(d.point));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(d.point));
  }
  return out;
}

}  // namespace zarvo
