// The one place that parses and formats numbers.
//
// Fixed-decimal output is correctly rounded from the exact value of the
// double (exact ties go to the even digit) and keeps the minus sign of every
// negative value, also of one that rounds to zero and of -0 ("-0.0000").
// Shortest output is the shortest text that reads back to the same double,
// never in exponent notation and without a trailing ".0". Non-finite values
// are written "NaN", "inf" and "-inf" by both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pinmorph {

namespace detail {
// parse_float's work: true, with `value` set, when `text` reads.
bool read_float(std::string_view text, double& value);
}  // namespace detail

// Decimal floating-point number: optional sign, digits with an optional
// point (at least one digit: "5." and ".5" are numbers), optional exponent;
// or inf / infinity / nan in any letter case after an optional sign. The
// whole text must match; nothing is trimmed. Out-of-range magnitudes give
// an infinity, or zero when too small.
//
// Defined here: returned from a function of its own, the optional goes
// through memory on every call (its flag stored as a byte and read back as
// a word, which stalls the processor); built where it is used, it stays in
// registers.
inline std::optional<double> parse_float(std::string_view text) {
  double value = 0;
  if (!detail::read_float(text, value)) return std::nullopt;
  return value;
}

// Signed 64-bit decimal integer: optional "+" or "-", one or more ASCII
// digits, nothing else, within range.
std::optional<std::int64_t> parse_i64(std::string_view text);

// `value` with exactly `decimals` digits after the point (none and no point
// for 0).
std::string fixed(double value, int decimals);

// `value` in shortest round-trip form without exponent: 90, 45.5, -90, 0.
std::string shortest(double value);

// The shortest decimal within `tolerance` of `value`, written as shortest()
// writes it: the fewest places after the point whose correctly rounded
// value lies within the tolerance (inclusive), never "-0". For a source
// that stores numbers in steps, half a step as the tolerance takes its
// quantisation noise off (0.2999994 -> "0.3") and keeps a value that is
// really odd. A tolerance that is not positive and finite gives shortest().
std::string shortest_within(double value, double tolerance);

}  // namespace pinmorph
