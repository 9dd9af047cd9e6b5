/*
 * Builds the hand-made seed inputs from the readers' test record builders: PCB library stream
 * inputs, schematic library stream inputs and EAGLE texts. Each result is a list of (name, bytes)
 * pairs. A stream input is a set of parts joined by `fuzz::kPartSeparator`, in the slot order that
 * harness/container.h splits back into streams.
 */
#include "seed_fixtures.h"

#include "container.h"
#include "pcblib/data_stream.h"
#include "pcblib_library/records.h"
#include "schlib/records.h"
#include "schlib_library/fixtures.h"

namespace fuzz_seeds {

namespace {

namespace pt = pcblib_test;
namespace pl = pcblib_library_test;
namespace st = schlib_test;

// Puts the separator only between parts, so n parts give n-1 separators. An empty part still keeps
// its slot: {"a", "", "b"} gives "a", separator, separator, "b".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += fuzz::kPartSeparator;
    out += parts[i];
  }
  return out;
}

// Copies the bytes one for one, NULs included.
std::string str(const pt::Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

std::vector<Named> pcblib_stream_fixtures() {
  using pl::kMm;
  // Each pad gets its own designator, "1" to "4", so no two pads of the footprint share one.
  pl::PadSpec round = pl::spec(74, 1, kMm, kMm, kMm / 2);
  round.designator = "1";
  pl::PadSpec rounded = pl::spec(1, 1, 2 * kMm, kMm);
  rounded.designator = "2";
  // `rounded` and `slot` set `stack`, which sends them through the size-stack path that `round`
  // and `bottom` skip.
  rounded.stack = true;
  rounded.stack_shape = 9;
  rounded.corner_percent = 40;
  pl::PadSpec slot = pl::spec(74, 2, 2 * kMm, kMm, kMm / 3);
  slot.designator = "3";
  slot.stack = true;
  // Besides the stack, `slot` sets a hole shape, a slot length and a rotation of 30.
  slot.hole_shape = 2;
  slot.slot_length = kMm;
  slot.rotation = 30;
  pl::PadSpec bottom = pl::spec(32, 3, kMm, kMm);
  bottom.designator = "4";
  pl::TextSpec label{.text = ".Designator"};
  // `wide_index` 0 points at the ENCODEDTEXT0 entry of `wide_strings` below.
  pl::TextSpec wide{.text = "x", .kind = 1, .wide_index = 0};
  // Holds one record from each builder. The two regions differ in their KIND and in their extra
  // fields, and the body's MODELID and MODEL.NAME match the ID and NAME in `models`.
  const std::vector<pt::Bytes> every_kind{
      pl::pad(round),
      pl::pad(rounded),
      pl::pad(slot),
      pl::pad(bottom),
      pl::track(33, 0, 0, kMm, kMm, kMm / 10),
      pl::arc(33, 0, 0, kMm, 0, 270, kMm / 10),
      pl::fill(1, 0, 0, kMm, kMm, 45),
      pl::region(1, "|KIND=0|ISSHAPEBASED=FALSE", {{0, 0}, {kMm, 0}, {kMm, kMm}}),
      pl::region(1, "|KIND=1|KEEPOUTRESTRICTIONS=3", {{0, 0}, {kMm, 0}, {0, kMm}}),
      pl::text(label),
      pl::text(wide),
      pl::body(13, "|MODELID={ABC}|MODEL.NAME=part.step|OVERALLHEIGHT=40mil|MODEL.MODELTYPE=1"),
      pl::via(0, 0, kMm, kMm / 2),
  };
  // PATTERN repeats the name given to the data stream, "EVERY-KIND".
  const std::string params =
      pl::param_stream("|PATTERN=EVERY-KIND|HEIGHT=39.37mil|DESCRIPTION=all records");
  const std::string wide_strings = pl::param_stream("|ENCODEDTEXT0=937,72,105|");
  const std::string models = pl::param_stream("|ID={ABC}|NAME=part.step|EMBED=TRUE");

  std::vector<Named> out;
  // The four parts take the slots in the order Data, Parameters, WideStrings, then models.
  out.push_back({"every-kind", joined({str(pt::data_stream("EVERY-KIND", every_kind)), params,
                                       wide_strings, models})});
  out.push_back({"pads-only", str(pt::data_stream("PADS", {pt::pad_record("1"),
                                                           pt::pad_record("2")}))});
  // Each record comes from `other_record` with two arguments, so this seed tests records outside
  // the pad path.
  out.push_back({"other-records", str(pt::data_stream("OTHER", {pt::other_record(1, 1),
                                                                pt::other_record(5, 2),
                                                                pt::other_record(12, 1)}))});
  // Many of the smallest records, for the fuzzer to grow and vary.
  std::vector<pt::Bytes> empty_tracks(200, pt::Bytes{4, 0, 0, 0, 0});
  // Each record is a type byte of 4 followed by an empty u32 block, the same five bytes that
  // make_flood writes for pcblib-short. Two hundred of them give 1000 bytes of records.
  out.push_back({"flood-of-empty-records", str(pt::data_stream("FLOOD", empty_tracks))});
  // The three empty parts fill the first footprint's Parameters, WideStrings and models slots, so
  // B's data stream starts the second footprint.
  out.push_back({"two-footprints",
                 joined({str(pt::data_stream("A", {pt::pad_record("1")})), "", "", "",
                         str(pt::data_stream("B", {pt::pad_record("1"), pt::pad_record("2")}))})});
  return out;
}

std::vector<Named> schlib_stream_fixtures() {
  namespace sl = schlib_library_test;
  // A plain component made of text records and two pin records, with distinct designators "1" and
  // "2".
  const st::Bytes component = st::concat({
      st::text_record("|RECORD=1|LibReference=RES|ComponentDescription=Resistor|PartCount=2|"
                      "DisplayModeCount=1|CurrentPartId=1"),
      st::text_record("|RECORD=14|OwnerPartId=1|Location.X=-10|Location.Y=-5|Corner.X=10|"
                      "Corner.Y=5|LineWidth=1|Color=128|AreaColor=11599871|IsSolid=T"),
      st::pin_record(0, 10, -20, 0, "A", "1"),
      st::pin_record(2, 10, 20, 0, "B", "2"),
      st::text_record("|RECORD=41|OwnerPartId=-1|Name=Value|Text=10k|Location.X=0|Location.Y=8"),
      st::text_record("|RECORD=34|OwnerPartId=-1|Text=R?|Name=Designator|Location.X=0"),
      st::text_record("|RECORD=45|OwnerPartId=-1|ModelName=R0603|ModelType=PCBLIB|IsCurrent=T"),
  });
  // A record of most kinds, with per-pin side streams.
  const sl::Bytes rich = sl::concat({
      sl::text("|RECORD=1|LibReference=RICH|PartCount=3|DisplayModeCount=2|"),
      sl::binary_pin({.name = "R\\S\\T\\", .designator = "1"}),
      sl::binary_pin({.owner_part = 2, .outer_edge = 1, .length = 20, .x = -10, .name = "B",
                      .designator = "2"}),
      sl::text("|RECORD=2|OwnerPartId=1|Location.X=10|PinLength=10|Name=T|Designator=3"),
      sl::text("|RECORD=41|OwnerIndex=1|Name=HiddenNetName|Text=GND"),
      sl::text("|RECORD=14|OwnerPartId=1|Corner.X=20|Corner.Y=20|IsSolid=T|AreaColor=11599871"),
      sl::text("|RECORD=6|OwnerPartId=1|LocationCount=3|X1=1|X2=2|Y3=3"),
      sl::text("|RECORD=12|OwnerPartId=2|Radius=5|StartAngle=10|EndAngle=100"),
      sl::text("|RECORD=5|OwnerPartId=1|LocationCount=4|X2=1|X3=2|X4=3"),
      sl::text("|RECORD=9|OwnerPartId=1|Radius=3|EndAngle=90|IsSolid=T"),
      sl::text("|RECORD=8|OwnerPartId=1|Location.X=1|Corner.X=9|Corner.Y=9|CornerXRadius=2"),
      sl::text("|RECORD=11|OwnerPartId=1|Location.X=5|Radius=4|SecondaryRadius=2|EndAngle=180"),
      sl::text("|RECORD=7|OwnerPartId=1|LocationCount=3|X1=0|X2=5|Y3=5|IsSolid=T"),
      sl::text("|RECORD=4|OwnerPartId=1|Text=label|Orientation=1|FontID=1"),
      sl::text("|RECORD=28|OwnerPartId=1|Location.X=0|Corner.X=30|Corner.Y=10|Text=a note"),
      sl::text("|RECORD=34|Text=U?|Name=Designator"),
      sl::text("|RECORD=41|Name=Comment|Text==Value"),
      sl::text("|RECORD=41|Name=Value|Text=10k"),
      sl::text("|RECORD=44"),
      sl::text("|RECORD=45|OwnerIndex=14|ModelName=SO8|ModelType=PCBLIB|IsCurrent=T"),
      sl::text("|RECORD=46|OwnerIndex=15"),
      sl::text("|RECORD=47|OwnerIndex=16|DesIntf=1|DesImpCount=1|DesImp0=8"),
  });
  // PinFrac gets entries keyed "0" and "1", and PinWideText gets one entry keyed "1".
  const sl::Bytes frac = sl::pin_stream(
      "PinFrac", {{"0", sl::fraction_payload(1, 2, 3)}, {"1", sl::fraction_payload(50000, 0, 0)}});
  const sl::Bytes wide = sl::pin_stream(
      "PinWideText", {{"1", sl::wide_text_payload("|DESC=x|NAME=", {0xA9, 0x03, 'z', 0})}});
  st::Bytes tiny_pins;
  // Each insert appends the same five bytes as make_flood's schlib-pins, so 200 inserts give 1000
  // bytes.
  for (int i = 0; i < 200; ++i) tiny_pins.insert(tiny_pins.end(), {1, 0, 0, 0, 2});
  // "one-pin" has an empty name. "rich" fills only the Data, PinFrac and PinWideText slots and
  // leaves out the fourth part.
  return {{"resistor", str(component)},
          {"flood-of-tiny-pins", str(tiny_pins)},
          {"one-pin", str(st::pin_record(1, 20, 0, 0, "", "1"))},
          {"rich", joined({sl::str(rich), sl::str(frac), sl::str(wide)})}};
}

std::vector<Named> eagle_fixtures() {
  // One symbol drawn by many device sets, for the fuzzer to grow.
  std::string many_devices =
      "<eagle version=\"9.6.2\"><drawing><library><symbols><symbol name=\"S\">"
      "<pin name=\"A\"/><pin name=\"B\" y=\"2.54\"/></symbol></symbols><devicesets>";
  // Fifty device sets, "D0" to "D49", each use symbol S through gate G and have one unnamed
  // device.
  for (int i = 0; i < 50; ++i)
    many_devices += "<deviceset name=\"D" + std::to_string(i) +
                    "\"><gates><gate name=\"G\" symbol=\"S\"/></gates><devices><device "
                    "name=\"\"/></devices></deviceset>";
  // Closes what the opening string began, so the text stays well-formed XML.
  many_devices += "</devicesets></library></drawing></eagle>";
  // A schematic embedding two libraries with a package of the same name
  // but different pads, and a board placing one of them.
  const std::string libraries =
      "<libraries><library name=\"a\"><packages><package name=\"P\"><smd name=\"1\" x=\"0\" "
      "y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/></package></packages><symbols><symbol "
      "name=\"S\"><pin name=\"A\"/></symbol></symbols><devicesets><deviceset name=\"D\"><gates>"
      "<gate name=\"G\" symbol=\"S\"/></gates><devices><device name=\"\" package=\"P\"><connects>"
      "<connect gate=\"G\" pin=\"A\" pad=\"1\"/></connects></device></devices></deviceset>"
      "</devicesets></library><library name=\"b\" urn=\"urn:adsk.eagle:library:1\"><packages>"
      "<package name=\"P\"><pad name=\"1\" x=\"0\" y=\"0\" drill=\"0.8\"/></package></packages>"
      "</library></libraries>";
  // The part U1 takes device set D from library "a", whose device connects pin A to the smd pad of
  // package P.
  const std::string schematic =
      "<eagle version=\"9.6.2\"><drawing><schematic>" + libraries +
      "<parts><part name=\"U1\" library=\"a\" deviceset=\"D\" device=\"\" value=\"V\"/></parts>"
      "<sheets/></schematic></drawing></eagle>";
  // The element names library "b" by both name and URN. The package it places is therefore b's P
  // with a drilled pad, not a's P with an smd.
  const std::string board =
      "<eagle version=\"9.6.2\"><drawing><board>" + libraries +
      "<elements><element name=\"U1\" library=\"b\" library_urn=\"urn:adsk.eagle:library:1\" "
      "package=\"P\" value=\"V\" x=\"1\" y=\"2\" rot=\"MR90\"/></elements></board></drawing>"
      "</eagle>";
  // "empty-library" has empty packages, symbols and device sets. "package-only" declares version
  // 7.0 and has one of each package element, including curved wire and polygon vertices.
  return {{"many-devices", many_devices},
          {"design-schematic", schematic},
          {"design-board", board},
          {"empty-library", "<?xml version=\"1.0\"?>\n<eagle version=\"9.6.2\"><drawing><library>"
                            "<packages/><symbols/><devicesets/></library></drawing></eagle>\n"},
          {"package-only",
           "<eagle version=\"7.0\"><drawing><library><packages><package name=\"P\">"
           "<pad name=\"1\" x=\"0\" y=\"0\" drill=\"0.8\" shape=\"octagon\"/>"
           "<smd name=\"2\" x=\"2\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"16\" rot=\"R45\"/>"
           "<wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" width=\"0.1\" layer=\"21\" curve=\"90\"/>"
           "<circle x=\"0\" y=\"0\" radius=\"1\" width=\"0.1\" layer=\"21\"/>"
           "<rectangle x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" layer=\"29\"/>"
           "<polygon width=\"0.1\" layer=\"1\"><vertex x=\"0\" y=\"0\"/><vertex x=\"1\" y=\"0\" "
           "curve=\"-90\"/><vertex x=\"1\" y=\"1\"/></polygon>"
           "<hole x=\"3\" y=\"3\" drill=\"1\"/></package></packages></library></drawing></eagle>"}};
}

}  // namespace fuzz_seeds
