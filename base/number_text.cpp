#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace kestrova {

namespace {

// Lays out the shortest round-trip digits that to_chars gives in scientific
// form ("d.ddde±x") as a positional number.
template <typename T>
std::string positional(T v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  {
    // Most values are shortest in plain notation already; that form has the
    // same shortest round-trip digits.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    const std::string_view plain(buf, static_cast<std::size_t>(end - buf));
    if (ec == std::errc{} && plain.find('e') == std::string_view::npos) return std::string(plain);
  }
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  (void)ec;
  std::string_view s(buf, static_cast<std::size_t>(end - buf));
  std::string out;
  if (!s.empty() && s[0] == '-') {
    out.push_back('-');
    s.remove_prefix(1);
  }
  const auto e_pos = s.find('e');
  const std::string_view mantissa = s.substr(0, e_pos);
  const int exponent = std::atoi(std::string(s.substr(e_pos + 1)).c_str());
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  // digits = d1 d2 ... dn, value = 0.d1d2...dn × 10^(exponent + 1)
  const int point = exponent + 1;  // digits before the decimal point
  const int n = static_cast<int>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point), std::string::npos);
  }
  return out;
}

}  // namespace

std::string shortest_decimal(double v) {
  return positional(v);
}
std::string shortest_decimal(float v) {
  return positional(v);
}

std::string number_text(double v) {
  if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::trunc(v)) {
    return std::to_string(static_cast<std::int64_t>(v));
  }
  return shortest_decimal(v);
}

std::optional<std::uint64_t> parse_decimal_digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || text.front() == '-')
    return std::nullopt;
  return v;
}

std::optional<double> decimal_number(std::string_view text) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa_digits = digits();
  std::size_t fraction_digits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction_digits = digits();
    mantissa_digits += fraction_digits;
  }
  if (mantissa_digits == 0) return std::nullopt;
  bool exponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
    exponent = true;
  }
  if (i != text.size()) return std::nullopt;

  if (!exponent && mantissa_digits <= 15) {
    // Most numbers in a file are short: their digits as an integer are exact
    // in a double, and so is the power of ten, and one correctly rounded
    // division gives exactly the nearest double, as from_chars would.
    static constexpr double kPowers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t mantissa = 0;
    for (const char c : text) {
      if (is_digit(c)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    }
    const double value = static_cast<double>(mantissa) / kPowers[fraction_digits];
    return text.front() == '-' ? -value : value;
  }

  // from_chars takes no leading '+'.
  const std::string_view unsigned_text = text.front() == '+' ? text.substr(1) : text;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
  if (ec != std::errc{} || end != unsigned_text.data() + unsigned_text.size()) return std::nan("");
  return value;
}

}  // namespace kestrova
