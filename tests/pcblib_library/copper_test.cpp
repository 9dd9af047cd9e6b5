// Copper drawn beside pads: joined to the pad it touches, so that it takes
// the pad's net, or kept as a drawing with a note.
#include <algorithm>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "read_footprint.h"

namespace {

using namespace pcblib_library_test;
using Bytes = pcblib_test::Bytes;
using pinmorph::parts::Footprint;
using pinmorph::parts::Layer;
using pinmorph::parts::Pad;
using pinmorph::parts::PadShape;
using pinmorph::parts::PadType;

constexpr std::uint8_t kTop = 1, kBottom = 32;

// Pads 1 mm square: "1" at (0, 0) and "2" at (3, 0) on top, "3" at (0, 0)
// on the bottom, and an unnumbered one at (6, 0) on top.
std::vector<Bytes> pads() {
  std::vector<Bytes> out;
  auto add = [&](const char* number, std::uint8_t layer, std::int32_t x) {
    PadSpec s = spec(layer, 2, kMm, kMm);
    s.designator = number;
    s.x = x;
    out.push_back(pad(s));
  };
  add("1", kTop, 0);
  add("2", kTop, 3 * kMm);
  add("3", kBottom, 0);
  add("", kTop, 6 * kMm);
  return out;
}

std::vector<std::pair<double, double>> square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(Copper, JoinsThePadItTouchesOnItsLayer) {
  constexpr std::int32_t kHalf = kMm / 2;
  struct Case {
    const char* what;
    Bytes record;
    const char* joins;  // the pad number, or "" when it stays a drawing
    const char* note;   // part of the note's reason when it stays
  } cases[] = {
      {"region over a pad's edge", region(kTop, "KIND=0", square(0.4 * kMm, -kHalf, 1.5 * kMm, kHalf)),
       "1", ""},
      {"fill meeting a pad's edge", fill(kTop, 3 * kMm + kHalf, -kHalf, 4 * kMm, kHalf, 0),
       "2", ""},
      {"region inside a pad", region(kTop, "KIND=0", square(-0.1 * kMm, -0.1 * kMm, 0.1 * kMm, 0.1 * kMm)),
       "1", ""},
      {"fill around a pad", fill(kTop, 2 * kMm, -kMm, 4 * kMm, kMm, 0), "2", ""},
      {"track into a pad", track(kTop, 3 * kMm, 0, 3 * kMm, 2 * kMm, kMm / 5), "2", ""},
      {"bottom copper under the pads", fill(kBottom, -kHalf, -kHalf, 0, 0, 0), "3", ""},
      {"fill by no pad", fill(kTop, 8 * kMm, 0, 9 * kMm, kMm, 0), "", "touches no pad"},
      {"a hair's breadth off", fill(kTop, kHalf + 1, -kHalf, kMm, kHalf, 0), "",
       "touches no pad"},
      {"fill on an unnumbered pad", fill(kTop, 6 * kMm, 0, 7 * kMm, kMm, 0), "",
       "touches no pad"},
      {"track across two pads", track(kTop, 0, 0, 3 * kMm, 0, kMm / 5), "",
       "touches pads 1, 2"},
      // The arc's chord crosses pad 2; the arc itself passes it by.
      {"arc bending round a pad", arc(kTop, 3 * kMm, 0, 3 * kMm / 2, 100, 260, kMm / 10),
       "", "touches no pad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Bytes> records = pads();
    records.push_back(c.record);
    const Footprint fp = read(records);
    ASSERT_GE(fp.pads.size(), 4u);
    if (std::string_view(c.joins).empty()) {
      EXPECT_EQ(fp.pads.size(), 4u);
      EXPECT_EQ(fp.graphics.size(), 1u);
      EXPECT_TRUE(has_note(fp, "copper", c.note)) << notes_of(fp);
      continue;
    }
    ASSERT_EQ(fp.pads.size(), 5u) << notes_of(fp);
    EXPECT_TRUE(fp.graphics.empty());
    const Pad& joined = fp.pads.back();
    EXPECT_EQ(joined.number, c.joins);
    EXPECT_EQ(joined.type, PadType::Smd);
    EXPECT_EQ(joined.shape, PadShape::Custom);
    EXPECT_EQ(joined.bottom, std::string_view(c.joins) == "3");
    EXPECT_FALSE(joined.mask);
    EXPECT_FALSE(joined.paste);
    // Anchored within its outline's vertices (KiCad takes a custom pad of one piece
    // only), the outline drawn from there.
    ASSERT_GE(joined.outline.vertices.size(), 4u);
    pinmorph::parts::Point lo = joined.outline.vertices[0].at, hi = lo;
    for (const auto& v : joined.outline.vertices) {
      lo = {std::min(lo.x, v.at.x), std::min(lo.y, v.at.y)};
      hi = {std::max(hi.x, v.at.x), std::max(hi.y, v.at.y)};
    }
    EXPECT_TRUE(lo.x <= 0 && hi.x >= 0 && lo.y <= 0 && hi.y >= 0) << lo.x << " " << hi.x;
    EXPECT_FALSE(has_note(fp, "copper", "")) << notes_of(fp);
  }
}

// Every pad on one spot and every fill over them: the comparisons stop at
// a budget in proportion to the footprint, the rest stay drawings with a
// note, and no note grows with the number of pads.
TEST(Copper, ManyItemsOnOneSpotAreComparedWithinABudget) {
  constexpr int kItems = 1000;
  std::vector<Bytes> records;
  for (int i = 0; i < kItems; ++i) {
    PadSpec s = spec(kTop, 2, kMm, kMm);
    s.designator = std::to_string(i);
    records.push_back(pad(s));
  }
  for (int i = 0; i < kItems; ++i) records.push_back(fill(kTop, 0, 0, kMm, kMm, 0));
  const Footprint fp = read(records);
  EXPECT_EQ(fp.pads.size(), static_cast<std::size_t>(kItems));
  EXPECT_EQ(fp.graphics.size(), static_cast<std::size_t>(kItems));
  EXPECT_TRUE(has_note(fp, "copper area", "touches pads 0, 1, 10, 100 and 996 more")) << notes_of(fp).substr(0, 2000);
  EXPECT_TRUE(has_note(fp, "copper area", "too many items to compare"));
  for (const auto& note : fp.log.notes) EXPECT_LT(note.reason.size(), 200u);
}

}  // namespace
