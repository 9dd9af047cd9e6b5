// Large and hostile inputs: every one must finish in time linear in its size
// (a quadratic scan of these 20 MB texts would not finish within the test
// timeout) and must not blow the output up.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "eagle.h"
#include "scan.h"

namespace eagle {
namespace {

constexpr std::size_t kSize = 20u << 20;

// `count` copies of the piece.
std::string repeat(std::string_view piece, std::size_t count) {
  const std::size_t total = piece.size() * count;
  std::string out;
  out.reserve(total);
  if (count > 0) out = piece;
  while (2 * out.size() <= total) out += out;
  out.append(out, 0, total - out.size());
  return out;
}

// The piece repeated over about 20 MB.
std::string fill(std::string_view piece) { return repeat(piece, kSize / piece.size()); }

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

struct Outputs {
  std::string symbol, footprint, symbol_svg, footprint_svg;
};

Outputs run_all(const std::string& text) {
  Outputs o;
  pinmorph::Result<KicadTexts> r = convert(text, "n");
  EXPECT_TRUE(r.ok());
  if (r) {
    o.symbol = std::move(r->symbol);
    o.footprint = std::move(r->footprint);
  }
  o.symbol_svg = render_symbol_svg(text, "n");
  o.footprint_svg = render_footprint_svg(text, "n");
  return o;
}

struct HostileCase {
  const char* label;
  std::string (*text)();
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

class Unclosed : public testing::TestWithParam<HostileCase> {};

TEST_P(Unclosed, FinishesWithNothingToDraw) {
  const std::string text = GetParam().text();
  Outputs o = run_all(text);
  EXPECT_EQ(o.symbol, "");
  EXPECT_EQ(o.symbol_svg, "");
  EXPECT_EQ(o.footprint_svg, "");
  EXPECT_LE(o.footprint.size(), 1000u);  // at most the header of an empty package
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, Unclosed,
    testing::Values(HostileCase{"ConnectWithoutEnd", [] { return "<eagle>" + fill("<connect "); }},
                    HostileCase{"ConnectWithUnclosedPad",
                                [] { return "<eagle>" + fill("<connect pin=\"a\" pad=\"") + ">"; }},
                    HostileCase{"PinWithoutClosingQuote",
                                [] {
                                  return "<eagle><symbols><symbol name=\"s\">" +
                                         fill("<pin name=\"") + "</symbol>";
                                }},
                    HostileCase{"LoneRoot", [] { return "<eagle" + std::string(kSize, ' '); }},
                    HostileCase{"PackageAndSymbolOpeners",
                                [] { return "<eagle>" + fill("<package<symbol"); }},
                    HostileCase{"SmdWithoutEnd",
                                [] {
                                  return "<eagle><packages><package name=\"p\">" +
                                         fill("<smd x=\"1") + "</package>";
                                }}),
    [](const testing::TestParamInfo<HostileCase>& p) { return std::string(p.param.label); });

TEST(Hostile, ScannersOverUnclosedElements) {
  EXPECT_TRUE(connect_map(fill("<connect ")).empty());
  EXPECT_TRUE(elements(fill("<pin "), "pin").empty());
  EXPECT_EQ(attr("name=\"" + std::string(kSize, 'a'), "name"), std::nullopt);
}

// Tag names followed by word characters are candidates that fail at once;
// millions of them before one far ">" must not each look ahead to it.
TEST(Hostile, ManyFailedCandidatesBeforeOneEnd) {
  EXPECT_TRUE(elements(fill("<pin\xC3\xA4") + ">", "pin").empty());
  EXPECT_TRUE(elements(fill("<pinx") + ">", "pin").empty());
  // Many matches followed by a long tail without any ">".
  std::vector<std::string_view> found = elements(fill("<pin>") + fill("a"), "pin");
  EXPECT_EQ(found.size(), kSize / 5);
}

TEST(Hostile, ManyElementsScaleLinearly) {
  const std::string smd = "<smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\"/>";
  const std::string pin = "<pin name=\"A\" x=\"0\" y=\"0\"/>";
  const std::size_t smds = 20000, pins = 20000;
  std::string text = "<eagle><packages><package name=\"p\">" + repeat(smd, smds) +
                     "</package></packages><symbols><symbol name=\"s\">" + repeat(pin, pins) +
                     "</symbol></symbols>";
  Outputs o = run_all(text);
  // Each element gives one piece of output of a small, bounded size.
  EXPECT_GT(o.footprint.size(), smds * 50);
  EXPECT_LT(o.footprint.size(), 4 * text.size());
  EXPECT_GT(o.symbol.size(), pins * 50);
  EXPECT_LT(o.symbol.size(), 16 * text.size());
  EXPECT_NE(o.symbol_svg.find("(EAGLE, " + std::to_string(pins) + " pins)"), std::string::npos)
      << o.symbol_svg.substr(o.symbol_svg.size() - 200);
  EXPECT_EQ(count_of(o.footprint, " smd rect "), smds);
  EXPECT_EQ(count_of(o.footprint_svg, " rx=\"0.05\" "), smds);
}

// One long pad text named by many pins would repeat in every pin: beyond the
// document's size (plus 1 MiB) of repeated pad text, the symbol is dropped.
TEST(Hostile, OneLongPadTextOverManyPins) {
  const std::string pad(2u << 20, '1');
  std::string pins;
  for (int i = 0; i < 8; ++i) pins += "<pin name=\"A\" x=\"0\" y=\"0\"/>";
  std::string text = "<eagle><symbols><symbol name=\"s\">" + pins +
                     "</symbol></symbols><connect pin=\"A\" pad=\"" + pad + "\"/>";
  Outputs o = run_all(text);
  EXPECT_EQ(o.symbol, "");
  EXPECT_EQ(o.symbol_svg, "");

  // Within the budget the pad text is repeated as written.
  const std::string short_pad(512u << 10, '2');
  text =
      "<eagle><symbols><symbol name=\"s\"><pin name=\"A\" x=\"0\" y=\"0\"/>"
      "<pin name=\"A\" x=\"1\" y=\"0\"/></symbol></symbols><connect pin=\"A\" pad=\"" +
      short_pad + "\"/>";
  o = run_all(text);
  EXPECT_GT(o.symbol.size(), 2 * short_pad.size());
  EXPECT_GT(o.symbol_svg.size(), 2 * short_pad.size());
}

}  // namespace
}  // namespace eagle
