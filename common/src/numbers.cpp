#include "pinmorph/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace pinmorph {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

// Whether `text` (without sign) is digits[.digits][e[sign]digits] with at
// least one mantissa digit.
bool is_decimal(std::string_view text) {
  std::size_t i = 0, digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == text.size();
}

// The value of a decimal without exponent when it is exact to compute in
// doubles (Clinger's fast path): at most 15 significant digits make an
// exactly representable integer, and dividing it by an exact power of ten
// (up to 1e22) rounds correctly, as strtod would. Nothing otherwise.
std::optional<double> simple_decimal(std::string_view text) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::uint64_t mantissa = 0;
  std::size_t significant = 0, scale = 0;
  bool point = false;
  for (char c : text) {
    if (c == '.') {
      point = true;
      continue;
    }
    if (!is_digit(c)) return std::nullopt;
    if (point) ++scale;
    if (mantissa == 0 && c == '0') continue;  // leading zeros are not significant
    if (++significant > 15) return std::nullopt;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (scale >= std::size(kPowersOfTen)) return std::nullopt;
  return static_cast<double>(mantissa) / kPowersOfTen[scale];
}

std::string non_finite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::optional<double> parse_float(std::string_view text) {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (!is_decimal(body)) return std::nullopt;
  if (std::optional<double> simple = simple_decimal(body)) return negative ? -*simple : *simple;
  // The grammar is checked; strtod (C locale) does the correctly rounded
  // conversion and yields infinity or zero outside the double range.
  std::string copy(body);
  double value = std::strtod(copy.c_str(), nullptr);
  return negative ? -value : value;
}

std::optional<std::int64_t> parse_i64(std::string_view text) {
  // from_chars takes a leading '-' but not '+'.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-') return std::nullopt;
  }
  std::int64_t value = 0;
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), last, value);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

std::string fixed(double value, int decimals) {
  if (!std::isfinite(value)) return non_finite(value);
  // 2^1024 has 309 integer digits; the buffer holds any double at the
  // precisions used.
  char buf[400];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return non_finite(std::numeric_limits<double>::quiet_NaN());
  return std::string(buf, ptr);
}

std::string shortest(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  char buf[400];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return non_finite(std::numeric_limits<double>::quiet_NaN());
  return std::string(buf, ptr);
}

}  // namespace pinmorph
