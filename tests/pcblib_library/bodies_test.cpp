// 3D body records: model files with their placement, extrusions of an
// outline, cylinders, and the bodies that cannot be converted.
#include <cmath>
#include <variant>

#include "read_footprint.h"

namespace {

using namespace pcblib_library_test;
using pinmorph::parts::Colour;
using pinmorph::parts::ExtrudedBody;
using pinmorph::parts::ModelBody;

// kMm as a double, for BodyPoint coordinates; a corner at kM reads back as 1 mm.
const double kM = static_cast<double>(kMm);
const std::vector<BodyPoint> kSquare{{0, 0}, {kM, 0}, {kM, kM}, {0, kM}};

TEST(Bodies, ModelBodiesKeepTheirPlacementAndTheFileTheyShow) {
  // {HELD} maps to file 3. {GONE} has a name but no file, and {UNKNOWN} is absent, so its body
  // falls back to MODEL.NAME.
  const ModelNames models{{"{HELD}", {.name = "held.step", .file = 3}},
                          {"{GONE}", {.name = "gone.step", .file = std::nullopt}}};
  const Footprint fp = read(
      {body(69,
            "MODELID={HELD}|MODEL.MODELTYPE=1|MODEL.2D.X=100mil|MODEL.2D.Y=-50mil|"
            "MODEL.3D.DZ=10mil|MODEL.3D.ROTX=90.000|MODEL.3D.ROTY=-90.000|MODEL.3D.ROTZ=270.000|"
            "MODEL.2D.ROTATION=0.000"),
       body(69, "MODELID={GONE}|MODEL.MODELTYPE=1|BODYPROJECTION=1"),
       body(69, "MODELID={UNKNOWN}|MODEL.MODELTYPE=1|MODEL.NAME=c-1571610-2-c-3d|MODEL.EMBED=FALSE"),
       body(69, "MODEL.MODELTYPE=1")},
      "", "", models);
  // The last record has neither MODELID nor MODEL.NAME, so four records give three bodies and a
  // note.
  ASSERT_EQ(fp.bodies.size(), 3u) << notes_of(fp);
  const auto& held = std::get<ModelBody>(fp.bodies[0].shape);
  EXPECT_EQ(held.name, "held.step");
  EXPECT_EQ(held.file, std::optional<std::size_t>(3));
  // 100 mil is 2.54 mm, -50 mil is -1.27 mm, and DZ of 10 mil gives z 0.254 mm.
  EXPECT_NEAR(held.at.x, 2.54, kTol);
  EXPECT_NEAR(held.at.y, -1.27, kTol);
  EXPECT_NEAR(held.z, 0.254, kTol);
  EXPECT_EQ(held.rotate_x, 90);
  EXPECT_EQ(held.rotate_y, -90);
  EXPECT_EQ(held.rotate_z, 270);
  EXPECT_FALSE(fp.bodies[0].bottom);

  const auto& gone = std::get<ModelBody>(fp.bodies[1].shape);
  EXPECT_EQ(gone.name, "gone.step");
  EXPECT_FALSE(gone.file);
  // BODYPROJECTION=1 puts the body on the bottom.
  EXPECT_TRUE(fp.bodies[1].bottom);
  EXPECT_EQ(std::get<ModelBody>(fp.bodies[2].shape).name, "c-1571610-2-c-3d");

  // Only what is not held is noted: the file a user must supply, by name.
  EXPECT_TRUE(has_note(fp, "3d body \"gone.step\"", "supply \"gone.step\"")) << notes_of(fp);
  EXPECT_TRUE(has_note(fp, "3d body \"c-1571610-2-c-3d\"", "supply \"c-1571610-2-c-3d\""));
  EXPECT_TRUE(has_note(fp, "3d body without a model name", "names no model file"));
  EXPECT_FALSE(has_note(fp, "held.step", ""));
  // The source count includes the record that produced no body.
  EXPECT_EQ(fp.log.source_items.at("3d body"), 4u);
}

TEST(Bodies, ExtrusionsAndCylindersOrANoteSayingWhyNot) {
  std::vector<BodyPoint> closed = kSquare;
  closed.push_back(kSquare.front());
  struct Case {
    const char* what;
    std::string params;
    std::vector<BodyPoint> outline;
    std::size_t vertices;  // 0: no body, a note instead
    double z_from, z_to;
    std::string note;
  };
  // z runs from STANDOFFHEIGHT to OVERALLHEIGHT (0.254 to 2.54 for the box). A repeated closing
  // point is dropped (five points give four vertices), and equal standoff and overall heights give
  // no body.
  const std::vector<Case> cases = {
      {"box", "MODEL.MODELTYPE=0|STANDOFFHEIGHT=10mil|OVERALLHEIGHT=100mil", kSquare, 4, 0.254,
       2.54, ""},
      {"older record without a type; closing point repeated", "OVERALLHEIGHT=1mm", closed, 4, 0, 1,
       ""},
      {"through the board", "MODEL.MODELTYPE=0|STANDOFFHEIGHT=-1mm|OVERALLHEIGHT=2mm", kSquare, 4,
       -1, 2, ""},
      {"cylinder",
       "MODEL.MODELTYPE=2|MODEL.2D.X=1mm|MODEL.2D.Y=2mm|MODEL.CYLINDER.RADIUS=0.5mm|"
       "MODEL.CYLINDER.HEIGHT=3mm|STANDOFFHEIGHT=1mm|OVERALLHEIGHT=4mm",
       kSquare, 2, 1, 4, ""},
      {"no height", "MODEL.MODELTYPE=0|STANDOFFHEIGHT=1mm|OVERALLHEIGHT=1mm", kSquare, 0, 0, 0,
       "has no height"},
      {"two points", "MODEL.MODELTYPE=0|OVERALLHEIGHT=1mm", {{0, 0}, {kM, 0}}, 0, 0, 0,
       "fewer than 3 points"},
      {"not a number", "MODEL.MODELTYPE=0|OVERALLHEIGHT=1mm", {{0, 0}, {NAN, 0}, {kM, kM}}, 0, 0,
       0, "cannot be read"},
      {"beyond a metre", "MODEL.MODELTYPE=0|OVERALLHEIGHT=1mm", {{0, 0}, {2e9, 0}, {kM, kM}}, 0,
       0, 0, "cannot be read"},
      {"cylinder without radius", "MODEL.MODELTYPE=2|MODEL.CYLINDER.HEIGHT=3mm", kSquare, 0, 0, 0,
       "no radius"},
      {"sphere", "MODEL.MODELTYPE=3|OVERALLHEIGHT=1mm", kSquare, 0, 0, 0, "type 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Footprint fp = read({body(57, c.params, c.outline)});
    if (c.vertices == 0) {
      EXPECT_TRUE(fp.bodies.empty());
      EXPECT_TRUE(has_note(fp, "", c.note)) << notes_of(fp);
      continue;
    }
    ASSERT_EQ(fp.bodies.size(), 1u) << notes_of(fp);
    const auto& e = std::get<ExtrudedBody>(fp.bodies[0].shape);
    ASSERT_EQ(e.outline.vertices.size(), c.vertices);
    EXPECT_NEAR(e.z_from, c.z_from, kTol);
    EXPECT_NEAR(e.z_to, c.z_to, kTol);
    EXPECT_TRUE(fp.log.notes.empty()) << notes_of(fp);
  }

  // The cylinder is a circle about its centre, in two half turns.
  const Footprint cyl = read({body(57, cases[3].params, kSquare)});
  const auto& circle = std::get<ExtrudedBody>(cyl.bodies[0].shape).outline.vertices;
  // The centre is (1, 2) and the radius 0.5, so the two arc starts are at x 1.5 and 0.5.
  EXPECT_NEAR(circle[0].at.x, 1.5, kTol);
  EXPECT_NEAR(circle[1].at.x, 0.5, kTol);
  EXPECT_NEAR(circle[0].at.y, 2, kTol);
  EXPECT_EQ(circle[0].curve, 180);
  EXPECT_EQ(circle[1].curve, 180);
  // The square's corners in millimetres.
  const Footprint box = read({body(57, cases[0].params, kSquare)});
  EXPECT_NEAR(std::get<ExtrudedBody>(box.bodies[0].shape).outline.vertices[2].at.x, 1, 1e-5);
}

TEST(Bodies, ColourAndOpacity) {
  // BODYCOLOR3D is 0x00BBGGRR.
  const Footprint fp = read(
      {body(57, "OVERALLHEIGHT=1mm|BODYCOLOR3D=15238730|BODYOPACITY3D=0.750", kSquare),
       body(57, "OVERALLHEIGHT=1mm|BODYCOLOR3D=-5|BODYOPACITY3D=7", kSquare)});
  ASSERT_EQ(fp.bodies.size(), 2u);
  // 15238730 is 0xE8864A, giving red 0x4A, green 0x86 and blue 0xE8; opacity 0.75 * 255 = 191.25
  // becomes alpha 191.
  EXPECT_EQ(std::get<ExtrudedBody>(fp.bodies[0].shape).colour, (Colour{0x4A, 0x86, 0xE8, 191}));
  // Values out of range keep the default grey, opaque.
  EXPECT_EQ(std::get<ExtrudedBody>(fp.bodies[1].shape).colour, Colour{});
}

}  // namespace
