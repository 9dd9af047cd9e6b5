// 3D models of a library: STEP files of extrusions read back with
// OpenCASCADE, the files laid out beside the footprint library, and the
// placements the footprints refer to them by.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include "step.h"
#include "pinmorph/model3d.h"
#include "pinmorph/parts/kicad.h"

namespace {

using namespace pinmorph;
using parts::Body;
using parts::ExtrudedBody;
using parts::Footprint;
using parts::KicadModel;
using parts::Library;
using parts::ModelBody;
using parts::Polygon;

Polygon square(double x, double y, double side) {
  return {{{{x, y}, 0}, {{x + side, y}, 0}, {{x + side, y + side}, 0}, {{x, y + side}, 0}}, true};
}

struct ReadBack {
  int solids = 0;
  double volume = 0;
  std::array<double, 6> box{};  // xmin, ymin, zmin, xmax, ymax, zmax
};

// The STEP text read back: its solids, their volume and bounds.
ReadBack read_back(const std::string& step) {
  const std::string path = testing::TempDir() + "/model3d_read_back.step";
  std::ofstream(path, std::ios::binary) << step;
  STEPControl_Reader reader;
  EXPECT_EQ(reader.ReadFile(path.c_str()), IFSelect_RetDone);
  reader.TransferRoots();
  const TopoDS_Shape shape = reader.OneShape();
  std::filesystem::remove(path);
  ReadBack out;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++out.solids;
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  out.volume = props.Mass();
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, false, false);
  box.Get(out.box[0], out.box[1], out.box[2], out.box[3], out.box[4], out.box[5]);
  return out;
}

void expect_box(const ReadBack& r, std::array<double, 6> want) {
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(r.box[i], want[i], 1e-4) << "bound " << i;
}

TEST(Step, PrismsBecomeSolidsOfTheirOutlineAndHeights) {
  const Polygon box = square(1, 2, 3);
  // A circle of radius 1 about (10, 0), in two half turns.
  const Polygon circle{{{{11, 0}, 180}, {{9, 0}, 180}}, true};
  // An outline crossing itself makes no solid.
  const Polygon bowtie{{{{0, 0}, 0}, {{1, 1}, 0}, {{1, 0}, 0}, {{0, 1}, 0}}, true};
  struct Case {
    const char* what;
    const Polygon* outline;
    double z_low, z_high;
    double volume;
    std::array<double, 6> box;
  };
  const Case cases[] = {
      {"box above the board", &box, 0.5, 2.5, 18, {1, 2, 0.5, 4, 5, 2.5}},
      {"box through the board", &box, -1.6, 1, 23.4, {1, 2, -1.6, 4, 5, 1}},
      {"cylinder", &circle, 0, 2, 2 * M_PI, {9, -1, 0, 11, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const model3d::Prism prism{.outline = c.outline, .z_low = c.z_low, .z_high = c.z_high,
                               .colour = {}};
    Result<std::string> step = model3d::prism_step(prism, "body");
    ASSERT_TRUE(step.ok()) << step.error().message();
    const ReadBack r = read_back(*step);
    EXPECT_EQ(r.solids, 1);
    EXPECT_NEAR(r.volume, c.volume, 1e-6);
    expect_box(r, c.box);
  }

  // No solid from an outline crossing itself, one on a line, or no height.
  const Polygon line{{{{0, 0}, 0}, {{1, 1}, 0}, {{2, 2}, 0}}, true};
  const model3d::Prism bad[] = {
      {.outline = &bowtie, .z_low = 0, .z_high = 1, .colour = {}},
      {.outline = &line, .z_low = 0, .z_high = 1, .colour = {}},
      {.outline = &box, .z_low = 1, .z_high = 1, .colour = {}},
      {.outline = &box, .z_low = 1, .z_high = 1 + 1e-9, .colour = {}},
      {.outline = &box, .z_low = 2, .z_high = 1, .colour = {}},
  };
  for (const model3d::Prism& p : bad)
    EXPECT_FALSE(model3d::prism_step(p, "body").ok()) << p.z_low << " to " << p.z_high;
}

TEST(Step, TheSameBodyGivesTheSameBytesInItsColour) {
  const Polygon a = square(0, 0, 1);
  const model3d::Prism red{.outline = &a, .z_low = 0, .z_high = 1, .colour = {255, 0, 0, 255}};
  const model3d::Prism see_through{.outline = &a, .z_low = 0, .z_high = 1,
                                   .colour = {0, 0, 255, 128}};
  const Result<std::string> first = model3d::prism_step(red, "one");
  const Result<std::string> second = model3d::prism_step(red, "one");
  const Result<std::string> third = model3d::prism_step(see_through, "one");
  ASSERT_TRUE(first.ok() && second.ok() && third.ok());
  EXPECT_EQ(*first, *second);
  EXPECT_TRUE(first->starts_with("ISO-10303-21;"));
  // No time, author or system of the machine that made it.
  EXPECT_NE(first->find("FILE_NAME('one','1970-01-01T00:00:00',(''),('')"), std::string::npos)
      << first->substr(0, 400);
  EXPECT_NE(first->find("DRAUGHTING_PRE_DEFINED_COLOUR('red')"), std::string::npos);
  EXPECT_EQ(first->find("SURFACE_STYLE_TRANSPARENT"), std::string::npos);
  EXPECT_NE(third->find("DRAUGHTING_PRE_DEFINED_COLOUR('blue')"), std::string::npos);
  EXPECT_NE(third->find("SURFACE_STYLE_TRANSPARENT(0.498"), std::string::npos);
}

// A rotation as KiCad applies a model's (rotate (xyz a b c)): clockwise
// turns about X, then Y, then Z.
std::array<double, 3> kicad_turn(const KicadModel& m, std::array<double, 3> v) {
  auto turn = [](std::array<double, 3> p, int axis, double degrees) {
    const double r = -degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    std::array<double, 3> out = p;
    out[i] = c * p[i] - s * p[j];
    out[j] = s * p[i] + c * p[j];
    return out;
  };
  for (int axis = 0; axis < 3; ++axis) v = turn(v, axis, m.rotate[axis]);
  return v;
}

void expect_vector(std::array<double, 3> got, std::array<double, 3> want) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "component " << i;
}

// Makes the STEP files in this process, as the STEP maker program does.
std::vector<Result<std::string>> direct(std::span<const model3d::Prism> prisms) {
  std::vector<Result<std::string>> out;
  for (const model3d::Prism& p : prisms) {
    out.push_back(model3d::prism_step(p, "extruded body"));
  }
  return out;
}

Library sample_library() {
  Library lib;
  lib.model_files = {{"Part.STP", "ISO-10303-21;part"}, {"b.step", "ISO-10303-21;b"},
                     {"unused.step", "ISO-10303-21;unused"}};
  Footprint a;
  a.source_name = a.name = "A";
  a.bodies.push_back({ModelBody{.name = "Part.STP", .file = 0, .at = {1, 2}, .z = 0.5,
                                .rotate_x = 0, .rotate_y = 0, .rotate_z = 90},
                      false});
  a.bodies.push_back({ExtrudedBody{.outline = square(0, 0, 1), .z_from = 0, .z_to = 1, .colour = {}},
                      false});
  Footprint b;
  b.source_name = b.name = "B";
  b.bodies.push_back({ModelBody{.name = "Part.STP", .file = 0, .at = {0, 0}, .z = 0.5,
                                .rotate_x = 0, .rotate_y = 0, .rotate_z = 90},
                      true});
  b.bodies.push_back({ModelBody{.name = "c-1571610-2-c-3d", .file = std::nullopt, .at = {},
                                .z = 0, .rotate_x = 0, .rotate_y = 0, .rotate_z = 0},
                      false});
  // The same body as A's: one file for both.
  b.bodies.push_back({ExtrudedBody{.outline = square(0, 0, 1), .z_from = 0, .z_to = 1, .colour = {}},
                      false});
  b.bodies.push_back({ModelBody{.name = "b.step", .file = 1, .at = {}, .z = 0, .rotate_x = 0,
                                .rotate_y = 0, .rotate_z = 0},
                      false});
  // Its own body: "B.step" would be taken by the model "b.step" on a system
  // that ignores letter case.
  b.bodies.push_back({ExtrudedBody{.outline = square(5, 5, 1), .z_from = 0, .z_to = 3, .colour = {}},
                      true});
  lib.footprints = {a, b};
  return lib;
}

TEST(LibraryModels, EachFileOnceAndEveryFootprintReferringToIt) {
  const Library lib = sample_library();
  std::size_t made = 0;
  const model3d::LibraryModels m =
      model3d::library_models(lib, "lib", [&](std::span<const model3d::Prism> prisms) {
        made += prisms.size();
        return direct(prisms);
      });
  EXPECT_EQ(made, 2u) << "B's body like A's is made once";
  std::vector<std::string> paths;
  for (const auto& f : m.files) paths.push_back(f.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"lib.3dshapes/Part.STP", "lib.3dshapes/b.step",
                                             "lib.3dshapes/A.step", "lib.3dshapes/B_2.step"}));
  EXPECT_EQ(m.files[0].bytes, "ISO-10303-21;part");
  ASSERT_EQ(m.footprint_models.size(), 2u);
  const auto& a = m.footprint_models[0];
  const auto& b = m.footprint_models[1];
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(a[0].path, "../lib.3dshapes/Part.STP");
  EXPECT_EQ(b[0].path, a[0].path);
  EXPECT_EQ(b[1].path, "../lib.3dshapes/c-1571610-2-c-3d.step");  // to supply
  EXPECT_EQ(b[2].path, a[1].path);
  EXPECT_EQ(b[3].path, "../lib.3dshapes/b.step");
  EXPECT_EQ(b[4].path, "../lib.3dshapes/B_2.step");
  EXPECT_TRUE(m.notes[0].empty() && m.notes[1].empty());
  EXPECT_TRUE(m.bodies_left_out[0].empty() && m.bodies_left_out[1].empty());

  // Placement: the origin where the source puts it, y up; the source's
  // counter-clockwise quarter turn about Z takes x to y.
  EXPECT_EQ((std::array<double, 3>{a[0].offset[0], a[0].offset[1], a[0].offset[2]}),
            (std::array<double, 3>{1, 2, 0.5}));
  expect_vector(kicad_turn(a[0], {1, 0, 0}), {0, 1, 0});
  // Below the board: the same turn, then upside down, hanging from the
  // bottom of a 1.6 mm board.
  EXPECT_NEAR(b[0].offset[2], -2.1, 1e-9);
  expect_vector(kicad_turn(b[0], {1, 0, 0}), {0, -1, 0});
  expect_vector(kicad_turn(b[0], {0, 0, 1}), {0, 0, -1});

  // The bottom extrusion lies below the board.
  expect_box(read_back(m.files[3].bytes), {5, 5, -4.6, 6, 6, -1.6});

  // The footprint file shows its models.
  const std::string text = parts::kicad_footprint(lib.footprints[0], a);
  EXPECT_NE(text.find("\t(model \"../lib.3dshapes/Part.STP\" (offset (xyz 1 2 0.5)) (scale (xyz "
                      "1 1 1)) (rotate (xyz 0 0 -90)))\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("(rotate (xyz 0 0 0)))\n)\n")) << text;
  EXPECT_EQ(model3d::library_models(lib, "lib", direct).files.size(), m.files.size());
}

TEST(LibraryModels, BodiesThatMakeNoSolidAreNoted) {
  Library lib;
  Footprint fp;
  fp.source_name = fp.name = "X";
  const Polygon bowtie{{{{0, 0}, 0}, {{1, 1}, 0}, {{1, 0}, 0}, {{0, 1}, 0}}, true};
  fp.bodies.push_back({ExtrudedBody{.outline = bowtie, .z_from = 0, .z_to = 1, .colour = {}}, false});
  lib.footprints = {fp};
  const model3d::LibraryModels m = model3d::library_models(lib, "lib", direct);
  EXPECT_TRUE(m.files.empty());
  EXPECT_TRUE(m.footprint_models[0].empty());
  ASSERT_EQ(m.notes[0].size(), 1u);
  EXPECT_EQ(m.notes[0][0].item, "1 extruded 3d body");
  EXPECT_NE(m.notes[0][0].reason.find("crosses itself"), std::string::npos);
  EXPECT_EQ(m.bodies_left_out[0], std::vector<std::size_t>{0});

  // A STEP maker that cannot run leaves the bodies out, saying why.
  const model3d::LibraryModels none = model3d::library_models(
      lib, "lib", model3d::program_step_maker("/nonexistent/tarnel-pinmorph-step"));
  EXPECT_TRUE(none.files.empty());
  ASSERT_EQ(none.notes[0].size(), 1u);
  EXPECT_NE(none.notes[0][0].reason.find("cannot run"), std::string::npos) << none.notes[0][0].reason;
}

}  // namespace
