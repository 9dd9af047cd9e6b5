/*
 * Checks the plane-geometry helpers. arc_geometry finds an arc's centre, midpoint and radius from
 * its two ends and a signed sweep in degrees. The point helpers sample arcs, ellipses and polygons
 * with curved edges at a step angle. rect_outline turns a rectangle with a corner radius into such
 * a polygon. The expected midpoints show that positive sweeps run counterclockwise with y up.
 */
#include "pinmorph/parts/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace pinmorph::parts;

constexpr double kTol = 1e-9;

void expect_near(Point actual, Point expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what;
  EXPECT_NEAR(actual.y, expected.y, kTol) << what;
}

// The same two ends give different arcs by sweep. From (1,0) to (0,-1), a sweep of -90 is the
// short clockwise arc through (1/√2, -1/√2), while 270 goes the long way through (-1/√2, 1/√2).
TEST(Geometry, ArcCentreAndMidFollowTheSweepDirection) {
  const double r2 = std::sqrt(2.0);
  struct Case {
    const char* name;
    Point start, end;
    double sweep;
    Point center;
    Point mid;
  };
  const Case cases[] = {
      {"quarter ccw", {1, 0}, {0, 1}, 90, {0, 0}, {1 / r2, 1 / r2}},
      {"quarter cw", {1, 0}, {0, -1}, -90, {0, 0}, {1 / r2, -1 / r2}},
      {"three quarters ccw", {1, 0}, {0, -1}, 270, {0, 0}, {-1 / r2, 1 / r2}},
      {"three quarters cw", {1, 0}, {0, 1}, -270, {0, 0}, {-1 / r2, -1 / r2}},
      {"half ccw", {2, 5}, {-2, 5}, 180, {0, 5}, {0, 7}},
      {"half cw", {2, 5}, {-2, 5}, -180, {0, 5}, {0, 3}},
      {"off origin", {11, 20}, {10, 21}, 90, {10, 20}, {10 + 1 / r2, 20 + 1 / r2}},
  };
  for (const Case& c : cases) {
    const std::optional<ArcGeometry> arc = arc_geometry(c.start, c.end, c.sweep);
    ASSERT_TRUE(arc) << c.name;
    expect_near(arc->center, c.center, c.name);
    expect_near(arc->mid, c.mid, c.name);
    EXPECT_NEAR(arc->radius, distance(c.center, c.start), kTol) << c.name;
  }
}

// An empty result is expected when the ends coincide, the sweep is zero, the sweep reaches a whole
// turn or more, or any input is not finite.
TEST(Geometry, ArcsWithoutASingleCircleHaveNoGeometry) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Point start, end;
    double sweep;
  };
  const Case cases[] = {
      {"coincident ends", {1, 1}, {1, 1}, 90},   {"whole turn", {1, 0}, {1, 0}, 360},
      {"more than a turn", {1, 0}, {0, 1}, 400}, {"zero sweep", {1, 0}, {0, 1}, 0},
      {"nan sweep", {1, 0}, {0, 1}, nan},        {"infinite point", {inf, 0}, {0, 1}, 90},
  };
  for (const Case& c : cases) EXPECT_FALSE(arc_geometry(c.start, c.end, c.sweep)) << c.name;
}

// A 180 degree sweep at 30 degree steps makes 6 segments, so 7 points, the i-th at i·30 degrees on
// the unit circle.
TEST(Geometry, ArcPointsStepEvenlyBetweenTheExactEnds) {
  const std::vector<Point> points = arc_points({1, 0}, {-1, 0}, 180, 30);
  ASSERT_EQ(points.size(), 7u);
  EXPECT_EQ(points.front(), (Point{1, 0}));
  EXPECT_EQ(points.back(), (Point{-1, 0}));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double a = static_cast<double>(i) * 30 * std::numbers::pi / 180;
    expect_near(points[i], {std::cos(a), std::sin(a)}, "step " + std::to_string(i));
  }
  // A degenerate arc is its chord; a huge sweep count is bounded.
  EXPECT_EQ(arc_points({0, 0}, {0, 0}, 90, 5).size(), 2u);
  // A 1e-12 degree step would ask for about 9e13 points over 90 degrees; the count must stay at or
  // below 1025.
  EXPECT_LE(arc_points({1, 0}, {0, 1}, 90, 1e-12).size(), 1025u);
}

TEST(Geometry, EllipsePointsFollowTheParametricAngle) {
  // The arguments are centre (1,1), radii 2 and 1, start angle 0 and sweep 360. Points follow
  // centre + (2cos t, sin t), so t = 90 gives (1,2), and the fifth point repeats the first
  // exactly.
  const std::vector<Point> whole = ellipse_points({{1, 1}, 2, 1, 0, 360}, 90);
  ASSERT_EQ(whole.size(), 5u);
  expect_near(whole[0], {3, 1}, "0");
  expect_near(whole[1], {1, 2}, "90");
  expect_near(whole[2], {-1, 1}, "180");
  expect_near(whole[3], {1, 0}, "270");
  EXPECT_EQ(whole[4], whole[0]);

  const std::vector<Point> part = ellipse_points({{0, 0}, 2, 1, 90, -90}, 45);
  ASSERT_EQ(part.size(), 3u);
  expect_near(part.front(), {0, 1}, "start");
  expect_near(part.back(), {2, 0}, "end");
}

TEST(Geometry, FlattenFollowsCurvedEdgesIncludingTheClosingOne) {
  Polygon half_disc;
  // A vertex's curve is the sweep of the edge leaving it. Here 180 degrees from (1,0) to (-1,0)
  // has its 90 degree point at (0,1), then a straight edge closes the shape.
  half_disc.vertices = {{{1, 0}, 180}, {{-1, 0}, 0}};
  const std::vector<Point> closed = flatten(half_disc, 90);
  ASSERT_EQ(closed.size(), 3u);
  expect_near(closed[1], {0, 1}, "arc middle");
  EXPECT_EQ(closed[2], (Point{-1, 0}));

  // Closing edge curved; the first vertex is not repeated at the end.
  half_disc.vertices = {{{1, 0}, 0}, {{-1, 0}, 180}};
  const std::vector<Point> closing = flatten(half_disc, 90);
  ASSERT_EQ(closing.size(), 3u);
  expect_near(closing[2], {0, -1}, "closing arc middle");

  // An open polyline has no closing edge.
  half_disc.closed = false;
  EXPECT_EQ(flatten(half_disc, 90).size(), 2u);
}

TEST(Geometry, RectOutlines) {
  const Polygon plain = rect_outline({{2, 1}, {0, 0}, 0});
  ASSERT_EQ(plain.vertices.size(), 4u);
  EXPECT_EQ(plain.vertices[0].at, (Point{0, 0}));
  EXPECT_EQ(plain.vertices[2].at, (Point{2, 1}));

  const Polygon rounded = rect_outline({{0, 0}, {4, 2}, 0.5});
  ASSERT_EQ(rounded.vertices.size(), 8u);
  EXPECT_EQ(rounded.vertices[0].at, (Point{0.5, 0}));
  EXPECT_EQ(rounded.vertices[1].at, (Point{3.5, 0}));
  EXPECT_EQ(rounded.vertices[1].curve, 90);
  EXPECT_EQ(rounded.vertices[2].at, (Point{4, 0.5}));

  // Radius cut to half the shorter side: the short sides vanish.
  const Polygon stadium = rect_outline({{0, 0}, {4, 2}, 5});
  // Radius 5 is cut to 1, half the short side of 2. The vertical sides then have no length, and
  // six vertices remain, each either an arc start or a point on y = 0 or y = 2.
  ASSERT_EQ(stadium.vertices.size(), 6u);
  for (const Vertex& v : stadium.vertices)
    EXPECT_TRUE(v.curve == 90 || v.at.y == 0 || v.at.y == 2);
  const Polygon disc = rect_outline({{0, 0}, {2, 2}, 1});
  ASSERT_EQ(disc.vertices.size(), 4u);
  for (const Vertex& v : disc.vertices) EXPECT_EQ(v.curve, 90);
}

}  // namespace
