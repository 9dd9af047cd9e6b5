#include "pinmorph/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace pinmorph {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Fixed, RoundsExactValueTiesToEvenAndKeepsSign) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {1.5, 4, "1.5000"},
      {0.125, 2, "0.12"},   // exact tie: even digit
      {0.375, 2, "0.38"},   // exact tie: even digit
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.1, 20, "0.10000000000000000555"},  // the exact binary value
      {1.005, 2, "1.00"},   // 1.005 is just below the tie
      {-0.0, 4, "-0.0000"},
      {-0.00004, 4, "-0.0000"},
      {-0.4, 0, "-0"},
      {0.0, 3, "0.000"},
      {112.0, 0, "112"},
      {1361.36, 0, "1361"},
      {-24.13, 2, "-24.13"},
      {1e21, 1, "1000000000000000000000.0"},
      {std::numeric_limits<double>::denorm_min(), 3, "0.000"},
      {std::nan(""), 3, "NaN"},
      {-std::nan(""), 3, "NaN"},
      {kInf, 2, "inf"},
      {-kInf, 0, "-inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixed(c.value, c.decimals), c.text);
  }
}

// Fixed output is computed by hand for the values a library holds; it must
// be std::to_chars's text for every double and place count, ties and the
// magnitudes at the edges of that included.
TEST(Fixed, SameAsToCharsForAnyDouble) {
  auto expected = [](double v, int d) {
    char buf[400];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    return std::string(buf, ptr);
  };
  std::mt19937_64 rng(3);
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.05, 0.125, 0.375, 1e-9, 5e-10,
                                4503599627370496.0, 4503599627370497.0, 9007199254740991.0,
                                9007199254740992.0, 1e17, 99999999.99999999, 1e18, 123456.5,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max()};
  for (int i = 0; i < 20000; ++i) {
    // Any bit pattern, and values of a library's magnitudes on a grid of
    // halves of the last place (exact ties).
    std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
    values.push_back(static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) /
                     std::ldexp(1.0, static_cast<int>(rng() % 24)));
  }
  for (double v : values)
    for (int d = 0; d <= 10; ++d) ASSERT_EQ(fixed(v, d), expected(v, d)) << v << " at " << d;
}

TEST(Shortest, RoundTripsWithoutExponentOrTrailingPoint) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {90, "90"},       {45.5, "45.5"},   {-90, "-90"},
      {0, "0"},         {-0.0, "-0"},     {0.0001, "0.0001"},
      {1e21, "1000000000000000000000"},   {1e-7, "0.0000001"},
      {0.1 + 0.2, "0.30000000000000004"}, {359.9, "359.9"},
      {std::nan(""), "NaN"},              {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shortest(c.value), c.text);
  }
}

// Shortest output is computed by hand for whole numbers of millionths; it
// must be std::to_chars's text for those and for every other double.
TEST(Shortest, SameAsToCharsForAnyDouble) {
  auto expected = [](double v) {
    char buf[400];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, ptr);
  };
  std::mt19937_64 rng(5);
  std::vector<double> values = {1e-6, -1e-6, 0.5e-6, 999999999.999999, 1e9, -999999999.999999,
                                0.1, 0.3, 0.1 + 0.2, 2.54, 0.000127, 1234.5678, 1000000,
                                std::numeric_limits<double>::denorm_min()};
  for (int i = 0; i < 50000; ++i) {
    std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
    // Lengths and angles rounded to the micrometre, of every magnitude
    // below the limit and a little above it.
    const double scale = std::pow(10.0, static_cast<double>(rng() % 17) - 6);
    const double x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) *
                     scale / 1e6;
    values.push_back(std::round(x * 1e6) / 1e6);
    values.push_back(x);
  }
  for (double v : values) ASSERT_EQ(shortest(v), expected(v)) << v;
}

// Lengths stored in steps of 2.54 nm, as millimetres: half a step takes the
// step's noise off, a value further from a short decimal than that stays.
TEST(ShortestWithin, WritesTheShortestDecimalWithinTheTolerance) {
  constexpr double kStep = 2.54e-6;
  struct Case {
    double value;
    double tolerance;
    const char* text;
  } cases[] = {
      {118110 * kStep, kStep / 2, "0.3"},          // 0.2999994
      {393701 * kStep, kStep / 2, "1"},            // 1.00000054
      {-3149606 * kStep, kStep / 2, "-8"},         // -7.9999992
      {12.699975, kStep / 2, "12.699975"},         // 25 nm off 12.7: kept
      {0.2999987, kStep / 2, "0.299999"},          // 1.3 nm off 0.3: beyond half a step
      {1.25, 0.5, "1"},                            // the first place whose rounding fits
      {1.75, 0.2, "1.8"},
      {-0.0000004, 5e-7, "0"},                     // never "-0"
      {0.1 + 0.2, 0, "0.30000000000000004"},       // no tolerance: shortest()
      {0.1 + 0.2, std::nan(""), "0.30000000000000004"},
      {kInf, 1, "inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shortest_within(c.value, c.tolerance), c.text);
  }
  // Whatever the value, the text reads back within the tolerance and no
  // shorter text would.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::int64_t> units(-40'000'000, 40'000'000);
  for (int i = 0; i < 2000; ++i) {
    const double v = static_cast<double>(units(rng)) * kStep;
    const std::string text = shortest_within(v, kStep / 2);
    const double back = *parse_float(text);
    ASSERT_LE(std::fabs(back - v), kStep / 2) << text;
    const std::size_t point = text.find('.');
    if (point == std::string::npos) continue;
    const int places = static_cast<int>(text.size() - point - 1);
    ASSERT_GT(std::fabs(*parse_float(fixed(v, places - 1)) - v), kStep / 2) << text;
  }
}

// shortest_within as defined, written with the standard library alone:
// the first place count whose std::to_chars rounding reads back (strtod)
// within the tolerance, trailing zeros dropped.
std::string within_by_definition(double v, double tolerance) {
  for (int places = 0; places <= 17; ++places) {
    char buf[400];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    std::string text(buf, ptr);
    const double back = std::strtod(text.c_str(), nullptr);
    if (std::fabs(back - v) > tolerance) continue;
    if (back == 0) return "0";
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    return text;
  }
  return "(none)";
}

TEST(ShortestWithin, SameAsToCharsAndStrtod) {
  const auto expected = within_by_definition;
  std::mt19937_64 rng(11);
  for (int i = 0; i < 50000; ++i) {
    const double scale = std::pow(10.0, static_cast<double>(rng() % 16) - 6);
    const double v = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) *
                     scale / 1000;
    const double tolerance = std::pow(10.0, -static_cast<double>(rng() % 12)) * 1.27;
    const std::string want = expected(v, tolerance);
    if (want == "(none)") continue;
    ASSERT_EQ(shortest_within(v, tolerance), want) << v << " within " << tolerance;
  }
}

// Texts are remembered per thread by value and tolerance: numbers asked for
// again and again, in any order, among others that differ only in sign,
// exponent or tolerance, each keep their own text.
TEST(ShortestWithin, RepeatedNumbersKeepTheirOwnTexts) {
  const double values[] = {1.27, -1.27, 2.54, 5.08, 0.635, 1.4732, 0.0, -0.0, 12.699975, 1e-7};
  const double tolerances[] = {0, 1.27e-6, 0.05, 0.5};
  std::vector<std::pair<double, double>> asks;
  for (double v : values)
    for (double t : tolerances) asks.emplace_back(v, t);
  // Among a thousand other numbers, more than the texts remembered.
  for (int i = 0; i < 1000; ++i) asks.emplace_back(i * 0.0254, 1.27e-6);
  std::mt19937_64 rng(3);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(asks.begin(), asks.end(), rng);
    for (const auto& [v, t] : asks) {
      if (t == 0) {
        char buf[400];
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        ASSERT_EQ(shortest_within(v, t), std::string(buf, ptr)) << v;
        ASSERT_EQ(shortest(v), std::string(buf, ptr)) << v;
      } else {
        ASSERT_EQ(shortest_within(v, t), within_by_definition(v, t)) << v << " within " << t;
      }
    }
  }
}

TEST(ParseFloat, AcceptsTheDecimalGrammar) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1.5", 1.5},      {"+1.5", 1.5},   {"-1.5", -1.5},     {"5.", 5},
      {".5", 0.5},       {"1e3", 1000},   {"1E-3", 0.001},    {"2.5e+2", 250},
      {"-0", -0.0},      {"007", 7},      {"0.1", 0.1},       {"inf", kInf},
      {"-Infinity", -kInf}, {"INF", kInf}, {"+iNfInItY", kInf}, {"1e999", kInf},
      {"-1e999", -kInf}, {"1e-999", 0.0}, {"4.9e-324", 4.9e-324},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse_float(c.text);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, c.value);
    EXPECT_EQ(std::signbit(*v), std::signbit(c.value));
  }
  // The largest double, written out in full.
  EXPECT_EQ(parse_float("17976931348623157" + std::string(292, '0')), 1.7976931348623157e308);
  EXPECT_EQ(parse_float("17976931348623159" + std::string(292, '0')), kInf);
  for (const char* nan : {"nan", "NaN", "-nan", "+NAN"}) {
    SCOPED_TRACE(nan);
    auto v = parse_float(nan);
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(std::isnan(*v));
  }
}

// Short decimals take an exact shortcut; it must agree with the correctly
// rounded conversion bit for bit, also at the edges of the shortcut.
TEST(ParseFloat, ShortDecimalsMatchCorrectRounding) {
  std::vector<std::string> texts = {"0.1", "0.3", "1.27", "-0.635", "359.9", "0.000000000000000000001",
                                    "123456789012345", "1234567890123456", "9007199254740993",
                                    "0.1234567890123456789", "1000000000000000000000000",
                                    "3.14159265358979", "2.718281828459045", "0.00"};
  std::uint64_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    std::string digits = std::to_string(state >> (state % 40));
    const std::size_t point = (state >> 50) % (digits.size() + 1);
    texts.push_back(digits.substr(0, point) + "." + digits.substr(point) + "0");
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto v = parse_float(text);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, std::strtod(text.c_str(), nullptr));
  }
}

TEST(ParseFloat, RejectsEverythingElse) {
  for (const char* text : {"", " 1", "1 ", "+", "-", ".", "e5", "1e", "1e+", "1,5", "1.5mm",
                           "0x10", "1_000", "--1", "+-1", "nan(1)", "infinit", "in", "1.2.3",
                           "١", "1e5.0"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_float(text).has_value());
  }
}

TEST(ParseI64, AcceptsSignedDecimalWithinRange) {
  EXPECT_EQ(parse_i64("3"), 3);
  EXPECT_EQ(parse_i64("+3"), 3);
  EXPECT_EQ(parse_i64("-3"), -3);
  EXPECT_EQ(parse_i64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(parse_i64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  for (const char* text : {"", "+", "-", "3.0", " 3", "3 ", "+-3", "-+3", "9223372036854775808"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_i64(text).has_value());
  }
  EXPECT_FALSE(parse_i64(std::string_view("3\0", 2)).has_value());
}

}  // namespace
}  // namespace pinmorph
