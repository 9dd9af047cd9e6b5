#include "pinmorph/numbers.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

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

constexpr std::uint64_t kIntegerPowersOfTen[] = {1,         10,         100,       1000,
                                          10000,     100000,     1000000,   10000000,
                                          100000000, 1000000000};

// |value| * 10^decimals rounded to a whole number, ties to the even one,
// computed exactly in integers: the double is m * 2^e with an integer m
// below 2^53, so |value| * 10^decimals is m * 10^decimals * 2^e, which 128
// bits hold for the magnitudes and places handled here (below 2^53 and at
// most 9 places); the remainder of the division by 2^-e decides the
// rounding. Nothing for other values.
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 u128;

std::optional<std::uint64_t> scaled_magnitude(double value, int decimals) {
  if (decimals < 0 || decimals > 9) return std::nullopt;
  const double magnitude = std::fabs(value);
  const std::uint64_t scale = kIntegerPowersOfTen[decimals];
  // Below 2^53 (m * 2^e with e <= 0) and with the rounded result below
  // 10^18 (it fits 64 bits).
  if (!(magnitude < 9007199254740992.0 && magnitude * static_cast<double>(scale) < 1e18))
    return std::nullopt;
  // magnitude = m * 2^-shift, from the fields of the double.
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) m |= std::uint64_t{1} << 52;  // not subnormal: the leading 1
  const int shift = biased != 0 ? 1075 - biased : 1074;  // >= 0: magnitude is below 2^53
  const u128 scaled = u128{m} * scale;
  std::uint64_t q = 0;
  if (shift == 0) {
    q = static_cast<std::uint64_t>(scaled);
  } else if (shift < 128) {
    q = static_cast<std::uint64_t>(scaled >> shift);
    const u128 rest = scaled & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  }
  return q;
}
#else
std::optional<std::uint64_t> scaled_magnitude(double, int) { return std::nullopt; }
#endif

// q / 10^decimals written out: the whole part, then `decimals` places,
// zero-padded, after a '-' when `negative`.
std::string decimal_text(bool negative, std::uint64_t q, int decimals) {
  char buf[48];
  char* end = buf + sizeof buf;
  char* p = end;
  const std::uint64_t scale = kIntegerPowersOfTen[decimals];
  std::uint64_t whole = q / scale, places = q % scale;
  for (int i = 0; i < decimals; ++i, places /= 10) *--p = static_cast<char>('0' + places % 10);
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative) *--p = '-';
  return std::string(p, end);
}

// `value` rounded to `decimals` places, written as std::to_chars writes it;
// nothing where scaled_magnitude cannot tell (left to std::to_chars).
std::optional<std::string> small_fixed(double value, int decimals) {
  const std::optional<std::uint64_t> q = scaled_magnitude(value, decimals);
  if (!q) return std::nullopt;
  return decimal_text(std::signbit(value), *q, decimals);
}

// A decimal with its point's trailing zeros dropped, and the point too
// when nothing is left after it: "1.500" gives "1.5", "2.000" gives "2".
std::string without_trailing_zeros(std::string text) {
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// `value` in shortest form when it is a whole number of millionths below
// 1e9, as lengths rounded to the micrometre are: n / 1e6 then reads back to
// `value`, and no decimal with fewer digits does (any such decimal is
// another whole number of millionths, at least 1e-6 away, where doubles lie
// less than 1.2e-7 apart), so n's digits with the point six places in and
// the trailing zeros dropped are std::to_chars's text. Nothing for other
// values, and for zero (whose sign to_chars keeps).
std::optional<std::string> micrometre_shortest(double value) {
  if (!(std::fabs(value) < 1e9) || value == 0) return std::nullopt;
  const std::int64_t n = std::llround(value * 1e6);
  if (static_cast<double>(n) / 1e6 != value) return std::nullopt;
  return without_trailing_zeros(
      decimal_text(n < 0, n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n),
                   6));
}

// The texts of the numbers formatted last on this thread, by value and
// tolerance (0 for shortest()): a library repeats its numbers (the same
// pin lengths, grid positions and text sizes thousands of times), and each
// takes some hundred nanoseconds to work out. Texts longer than an entry
// holds are not kept.
struct Memo {
  std::uint64_t value = 0, tolerance = 0;
  std::uint8_t size = 0;  // 0: empty
  char text[15] = {};
};
constexpr int kMemoBits = 9;
thread_local Memo memo[std::size_t{1} << kMemoBits];

// The top bits of a product depend on every bit of both halves of the key:
// values that differ only in sign or exponent fall apart.
Memo& memo_entry(std::uint64_t value, std::uint64_t tolerance) {
  const std::uint64_t h = (value ^ (tolerance * 0xC2B2AE3D27D4EB4Fu)) * 0x9E3779B97F4A7C15u;
  return memo[h >> (64 - kMemoBits)];
}

// `make(value, tolerance)`, from the memo where it holds it.
template <typename Make>
std::string memoised(double value, double tolerance, Make make) {
  const auto v = std::bit_cast<std::uint64_t>(value), t = std::bit_cast<std::uint64_t>(tolerance);
  Memo& m = memo_entry(v, t);
  if (m.size != 0 && m.value == v && m.tolerance == t) return std::string(m.text, m.size);
  std::string text = make(value, tolerance);
  if (!text.empty() && text.size() <= sizeof m.text) {
    m.value = v;
    m.tolerance = t;
    m.size = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), m.text);
  }
  return text;
}

std::string non_finite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

}  // namespace

bool detail::read_float(std::string_view text, double& value) {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    value = negative ? -std::numeric_limits<double>::infinity()
                     : std::numeric_limits<double>::infinity();
    return true;
  }
  if (equals_ignoring_case(body, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (!is_decimal(body)) return false;
  if (std::optional<double> simple = simple_decimal(body)) {
    value = negative ? -*simple : *simple;
    return true;
  }
  // The grammar is checked; strtod (C locale) does the correctly rounded
  // conversion and yields infinity or zero outside the double range.
  std::string copy(body);
  value = std::strtod(copy.c_str(), nullptr);
  if (negative) value = -value;
  return true;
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
  if (std::optional<std::string> text = small_fixed(value, decimals)) return std::move(*text);
  // 2^1024 has 309 integer digits; the buffer holds any double at the
  // precisions used.
  char buf[400];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return non_finite(std::numeric_limits<double>::quiet_NaN());
  return std::string(buf, ptr);
}

namespace {

std::string work_out_shortest(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  if (std::optional<std::string> text = micrometre_shortest(value)) return std::move(*text);
  char buf[400];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return non_finite(std::numeric_limits<double>::quiet_NaN());
  return std::string(buf, ptr);
}

std::string work_out_shortest_within(double value, double tolerance) {
  // 17 places tell any double from its neighbours below 1; the loop ends
  // earlier for any tolerance of use.
  constexpr int kMaxPlaces = 17;
  for (int places = 0; places <= kMaxPlaces; ++places) {
    // Up to 15 digits, the text reads back as its digits over a power of
    // ten (parse_float's fast path), so only the one kept is written.
    if (const std::optional<std::uint64_t> q = scaled_magnitude(value, places);
        q && *q < 1000000000000000) {
      double back = static_cast<double>(*q) / static_cast<double>(kIntegerPowersOfTen[places]);
      if (std::signbit(value)) back = -back;
      if (std::fabs(back - value) > tolerance) continue;
      if (back == 0) return "0";
      return without_trailing_zeros(decimal_text(std::signbit(value), *q, places));
    }
    std::string text = fixed(value, places);
    const std::optional<double> back = parse_float(text);
    if (!back || std::fabs(*back - value) > tolerance) continue;
    if (*back == 0) return "0";
    return without_trailing_zeros(std::move(text));
  }
  return work_out_shortest(value);
}

}  // namespace

std::string shortest(double value) {
  return memoised(value, 0, [](double v, double) { return work_out_shortest(v); });
}

std::string shortest_within(double value, double tolerance) {
  if (!std::isfinite(value) || !std::isfinite(tolerance) || !(tolerance > 0))
    return shortest(value);
  return memoised(value, tolerance, work_out_shortest_within);
}

}  // namespace pinmorph
