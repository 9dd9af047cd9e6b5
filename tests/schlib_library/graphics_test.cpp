// Graphic records into model graphics, and the records left out.
#include <gtest/gtest.h>

#include "fixtures.h"

namespace schlib_library_test {
namespace {

// One text record and the printouts expected from its graphics, in order.
struct Case {
  const char* record;
  std::vector<std::string> want;
};

// Builds a symbol whose only record after the component is c.record. The graphics must print
// exactly as expected and no note may be left.
void check(const Case& c) {
  SCOPED_TRACE(c.record);
  parts::Symbol s = symbol_of(text(c.record));
  EXPECT_EQ(shown(s.graphics), c.want);
  EXPECT_EQ(notes(s), std::vector<std::string>{});
}

TEST(Graphics, LinesAndPolylines) {
  // Coordinates are in units of 10 mil, so 1 unit is 0.254 mm, and a _Frac value adds its count
  // over 100000 of a unit. Location.Y=5 with Y_Frac=50000 is 5.5 units, or 1.397. LineWidth 0, 1,
  // 2 and 3 print as w0, w0.1524, w0.4572 and w0.762.
  const Case cases[] = {
      {"|RECORD=13|OwnerPartId=1|Location.X=-10|Location.Y=5|Location.Y_Frac=50000|Corner.X=10|"
       "LineWidth=1",
       {"line (-2.54,1.397)-(2.54,0) w0.1524 fill none u1/1"}},
      // Keys in any letter case; a missing coordinate is 0.
      {"|RECORD=13|OWNERPARTID=1|CORNER.Y=-20|LINEWIDTH=3",
       {"line (0,0)-(0,-5.08) w0.762 fill none u1/1"}},
      {"|RECORD=6|OwnerPartId=1|LocationCount=3|X1=10|X2=10|Y2=-6|Y3=4|Y3_Frac=-50000|LineWidth=2",
       {"polyline (2.54,0) (2.54,-1.524) (0,0.889) w0.4572 fill none u1/1"}},
      // Long lists continue with EXn/EYn past LocationCount.
      {"|RECORD=6|OwnerPartId=1|LocationCount=2|X1=1|X2=2|ExtraLocationCount=1|EX3=3|EY3=1",
       {"polyline (0.254,0) (0.508,0) (0.762,0.254) w0 fill none u1/1"}},
  };
  for (const Case& c : cases) check(c);
}

// IsSolid decides whether a shape is filled at all; AreaColor then picks "background" or "solid".
// With two vertices a polygon record becomes an open polyline and its fill is dropped. A rounded
// rectangle of 10 by 4 units has a half shorter side of 2 units, so radius 9 is cut to 0.508.
TEST(Graphics, ClosedShapesAndTheirFills) {
  // A light fill (11599871, pale yellow) is the body colour, also when the
  // outline has the same colour; a dark one (blue, black) fills with the
  // outline's colour.
  const Case cases[] = {
      {"|RECORD=14|OwnerPartId=1|Location.X=-10|Location.Y=-20|Corner.X=10|Corner.Y=20|"
       "Color=128|AreaColor=11599871|IsSolid=T",
       {"rect (-2.54,-5.08)-(2.54,5.08) w0 fill background u1/1"}},
      {"|RECORD=14|OwnerPartId=1|Corner.X=10|Corner.Y=20|Color=128|AreaColor=11599871",
       {"rect (0,0)-(2.54,5.08) w0 fill none u1/1"}},
      {"|RECORD=14|OwnerPartId=1|Corner.X=10|Corner.Y=20|Color=16711680|AreaColor=16711680|"
       "IsSolid=T|Transparent=T",
       {"rect (0,0)-(2.54,5.08) w0 fill solid u1/1"}},
      {"|RECORD=8|OwnerPartId=1|Radius=9|SecondaryRadius=9|Color=11599871|AreaColor=11599871|"
       "IsSolid=T",
       {"circle (0,0) r2.286 w0 fill background u1/1"}},
      {"|RECORD=7|OwnerPartId=1|LocationCount=3|X1=15|Y1=42|X2=10|Y2=40|X3=15|Y3=37|"
       "Color=16711680|AreaColor=0|IsSolid=T|LineWidth=1",
       {"polygon (3.81,10.668) (2.54,10.16) (3.81,9.398) w0.1524 fill solid u1/1"}},
      // Two vertices draw a line, with nothing to fill.
      {"|RECORD=7|OwnerPartId=1|LocationCount=2|X1=1|X2=2|IsSolid=T",
       {"polyline (0.254,0) (0.508,0) w0 fill none u1/1"}},
      {"|RECORD=10|OwnerPartId=1|Location.X=-5|Location.Y=-4|Corner.X=5|Corner.Y=4|"
       "CornerXRadius=1|CornerYRadius=1|Color=16711680|AreaColor=12632256|IsSolid=T",
       {"rect (-1.27,-1.016)-(1.27,1.016) r0.254 w0 fill background u1/1"}},
      // Corner radii beyond half the shorter side are cut to it.
      {"|RECORD=10|OwnerPartId=1|Corner.X=10|Corner.Y=4|CornerXRadius=9|CornerYRadius=9",
       {"rect (0,0)-(2.54,1.016) r0.508 w0 fill none u1/1"}},
  };
  for (const Case& c : cases) check(c);
}

// Location.X=10 with Radius=10 gives centre 2.54 and radius 2.54. At 0 degrees the start is
// (5.08,0), and at 90 degrees the end is (2.54,2.54). A full turn (EndAngle 360, or both angles 0)
// gives a circle. An ellipse angle θ maps to the parameter t with tan t = (rx/ry)·tan θ. On a 2:1
// ellipse, 45° gives atan 2 = 63.4349 and 30° gives 49.1066; equal angles sweep 360. In the pie,
// the vertex at the start carries the 180-degree curve to the end point.
TEST(Graphics, ArcsCirclesAndEllipses) {
  const Case cases[] = {
      {"|RECORD=12|OwnerPartId=1|Location.X=10|Radius=10|StartAngle=0|EndAngle=90.000",
       {"arc (5.08,0)-(2.54,2.54) sweep 90 w0 fill none u1/1"}},
      // The sweep always runs counter-clockwise from the start angle.
      {"|RECORD=12|OwnerPartId=1|Radius=10|StartAngle=270.000|EndAngle=90.000",
       {"arc (0,-2.54)-(0,2.54) sweep 180 w0 fill none u1/1"}},
      {"|RECORD=12|OwnerPartId=1|Radius=7|Radius_Frac=50000|EndAngle=360.000|LineWidth=1",
       {"circle (0,0) r1.905 w0.1524 fill none u1/1"}},
      {"|RECORD=12|OwnerPartId=1|Radius=2", {"circle (0,0) r0.508 w0 fill none u1/1"}},
      {"|RECORD=11|OwnerPartId=1|Radius=10|SecondaryRadius=10|EndAngle=180.000",
       {"arc (2.54,0)-(-2.54,0) sweep 180 w0 fill none u1/1"}},
      // Radius along x, secondary radius along y. The angles are directions
      // from the centre; the model's the ellipse's parameter: 45 degrees on
      // a 2:1 ellipse is at parameter 63.4349.
      {"|RECORD=11|OwnerPartId=1|Radius=10|SecondaryRadius=5|StartAngle=90|EndAngle=0",
       {"ellipse (0,0) 2.54x1.27 from 90 sweep 270 w0 fill none u1/1"}},
      {"|RECORD=11|OwnerPartId=1|Radius=10|SecondaryRadius=5|StartAngle=45|EndAngle=180",
       {"ellipse (0,0) 2.54x1.27 from 63.4349 sweep 116.5651 w0 fill none u1/1"}},
      {"|RECORD=11|OwnerPartId=1|Radius=10|SecondaryRadius=5|StartAngle=30|EndAngle=30",
       {"ellipse (0,0) 2.54x1.27 from 49.1066 sweep 360 w0 fill none u1/1"}},
      {"|RECORD=8|OwnerPartId=1|Location.X=7|Location.Y=-3|Radius=1|SecondaryRadius=1|"
       "Color=16711680|AreaColor=16711680|IsSolid=T",
       {"circle (1.778,-0.762) r0.254 w0 fill solid u1/1"}},
      {"|RECORD=8|OwnerPartId=1|Radius=4|SecondaryRadius=2",
       {"ellipse (0,0) 1.016x0.508 from 0 sweep 360 w0 fill none u1/1"}},
      // A pie: centre, arc, back to the centre.
      {"|RECORD=9|OwnerPartId=1|Location.X=-2|Radius=4|StartAngle=90|EndAngle=270|"
       "Color=255|AreaColor=12632256|IsSolid=T",
       {"polygon (-0.508,0) (-0.508,1.016)~180 (-0.508,-1.016) w0 fill background u1/1"}},
  };
  for (const Case& c : cases) check(c);
}

// Each curve takes four points, and the fourth point of one curve starts the next: 7 points make 2
// curves. Of 5 points, one is left over and noted. 3 points become a polyline with a note.
TEST(Graphics, BezierCurvesShareTheirEndPoints) {
  const Case cases[] = {
      {"|RECORD=5|OwnerPartId=1|LocationCount=4|X1=0|X2=1|Y2=1|X3=2|Y3=1|X4=3",
       {"bezier (0,0)(0.254,0.254)(0.508,0.254)(0.762,0) w0 fill none u1/1"}},
      {"|RECORD=5|OwnerPartId=1|LocationCount=7|X2=1|X3=2|X4=3|X5=4|X6=5|X7=6",
       {"bezier (0,0)(0.254,0)(0.508,0)(0.762,0) w0 fill none u1/1",
        "bezier (0.762,0)(1.016,0)(1.27,0)(1.524,0) w0 fill none u1/1"}},
  };
  for (const Case& c : cases) check(c);
  parts::Symbol s = symbol_of(concat({
      text("|RECORD=5|OwnerPartId=1|LocationCount=5|X2=1|X3=2|X4=3|X5=4"),
      text("|RECORD=5|OwnerPartId=1|LocationCount=3|X2=1|X3=2"),
  }));
  EXPECT_EQ(shown(s.graphics),
            (std::vector<std::string>{"bezier (0,0)(0.254,0)(0.508,0)(0.762,0) w0 fill none u1/1",
                                      "polyline (0,0) (0.254,0) (0.508,0) w0 fill none u1/1"}));
  EXPECT_EQ(notes(s), (std::vector<std::string>{
                          "~ Bézier curve (record 1): its last 1 control point(s) do not make a "
                          "whole curve and were left out",
                          "~ Bézier curve (record 2): fewer than four control points: drawn as "
                          "straight lines",
                      }));
}

// Records that fail to read are left out with a note, numbered from 1 after the component record.
// An overflowing 1e999 counts as not a number. A width that does not read falls back to the
// default, which prints as w0.1524. The absurd LocationCount reads the three vertices named, the
// third built from Y3 alone. A dashed line is kept but drawn solid.
TEST(Graphics, BrokenRecordsAreLeftOutWithTheirReason) {
  parts::Symbol s = symbol_of(concat({
      text("|RECORD=13|OwnerPartId=1|Location.X=abc|Corner.X=10"),
      text("|RECORD=12|OwnerPartId=1|Radius=5|EndAngle=9x"),
      text("|RECORD=12|OwnerPartId=1|Radius=-5"),
      text("|RECORD=6|OwnerPartId=1|LocationCount=1|X1=5"),
      text("|RECORD=14|OwnerPartId=1|Corner.X=1e999"),
      // A width that does not read takes the default (small).
      text("|RECORD=13|OwnerPartId=1|LineWidth=1.5"),
      // A count far beyond what the record holds reads what it names.
      text("|RECORD=6|OwnerPartId=1|LocationCount=2000000000|X1=1|X2=2|Y3=1"),
      text("|RECORD=13|OwnerPartId=1|LineStyle=1|Corner.X=1"),
  }));
  EXPECT_EQ(shown(s.graphics),
            (std::vector<std::string>{
                "line (0,0)-(0,0) w0.1524 fill none u1/1",
                "polyline (0.254,0) (0.508,0) (0,0.254) w0 fill none u1/1",
                "line (0,0)-(0.254,0) w0 fill none u1/1",
            }));
  EXPECT_EQ(notes(s), (std::vector<std::string>{
                          "- line (record 1): Location.X \"abc\" is not a number",
                          "- arc (record 2): EndAngle \"9x\" is not a number",
                          "- arc (record 3): its radius is not positive",
                          "- polyline (record 4): it has fewer than two vertices",
                          "- rectangle (record 5): Corner.X \"1e999\" is not a number",
                          "~ line (record 6): LineWidth \"1.5\" is not a whole number; the "
                          "default is used",
                          "~ polyline (record 7): it claims 2000000000 vertices but names 3; read 3",
                          "~ line (record 8): dashed or dotted line drawn solid: the part model "
                          "has no line styles",
                      }));
}

// None of these make a graphic. Each is counted under its own label and given a note. A record
// with no RECORD key counts as "record without a kind". The binary record's body begins with u32
// kind 9 instead of the pin's 2, so it counts as "binary record 9".
TEST(Graphics, RecordsWithoutCounterpartAreCountedAndNoted) {
  parts::Symbol s = symbol_of(concat({
      text("|RECORD=30|OwnerPartId=1|Location.X=1|FileName=logo.bmp"),
      text("|RECORD=3|OwnerPartId=1|Symbol=11"),
      text("|RECORD=77|OwnerPartId=1"),
      text("|OwnerPartId=1"),
      raw_record({9, 0, 0, 0, 1}, 1),
  }));
  EXPECT_TRUE(s.graphics.empty());
  EXPECT_EQ(s.log.source_items, (std::map<std::string, std::size_t>{
                                    {"component", 1},
                                    {"record 3 (IEEE symbol)", 1},
                                    {"record 30 (image)", 1},
                                    {"record 77", 1},
                                    {"binary record 9", 1},
                                    {"record without a kind", 1},
                                }));
  EXPECT_EQ(notes(s), (std::vector<std::string>{
                          "- image (record 1): images cannot be part of a KiCad symbol",
                          "- IEEE symbol (record 2): IEEE symbol \"high current\" has no "
                          "counterpart in KiCad symbols",
                          "- record 77 (record 3): a kind of record this converter does not know",
                          "- record without a kind (record 4): a kind of record this converter "
                          "does not know",
                          "- binary record 9 (record 5): a kind of record this converter does "
                          "not know",
                      }));
}

}  // namespace
}  // namespace schlib_library_test
