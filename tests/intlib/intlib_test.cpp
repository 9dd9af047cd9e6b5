// Integrated libraries built from compound-file and zlib fixtures (no real
// .IntLib is at hand): unpacking, bounded inflating, damaged streams, and
// the links from symbols to the footprints of the same file.
#include <zlib.h>

#include <gtest/gtest.h>

#include <variant>

#include "../pcblib_library/records.h"
#include "../schlib_library/fixtures.h"
#include "altium_intlib.h"
#include "support/cfb_writer.h"

namespace {

using namespace pcblib_library_test;
using pinmorph::parts::Library;
using testsupport::build_cfb;
using testsupport::cfb_storage;
using testsupport::cfb_stream;
using Bytes = pcblib_test::Bytes;

// Sizes the buffer with compressBound, compresses at level 9, then trims the string to the length
// compress2 reports.
std::string compressed(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                      9),
            Z_OK);
  out.resize(size);
  return out;
}

// A PCB library holding one footprint per name, each with `pads` pads.
std::string pcblib(const std::vector<std::string>& names, int pads = 1) {
  // Each footprint is a storage with one Data stream. Pad i sits at x = i mm, so pads of one
  // footprint differ.
  std::vector<testsupport::CfbNode> parts = {cfb_stream("FileHeader", "PCB 6.0 Binary Library File")};
  for (const std::string& name : names) {
    std::vector<Bytes> records;
    for (int i = 1; i <= pads; ++i) {
      PadSpec p;
      p.designator = std::to_string(i);
      p.x = i * kMm;
      records.push_back(pad(p));
    }
    parts.push_back(cfb_storage(name, {cfb_stream("Data", str(pcblib_test::data_stream(name, records)))}));
  }
  return str(build_cfb(cfb_storage("Root Entry", parts)).bytes);
}

// A PCBLib or SchLib storage is added only when given streams, so a test can build a file lacking
// either.
Bytes intlib_file(std::vector<testsupport::CfbNode> pcb, std::vector<testsupport::CfbNode> sch = {}) {
  std::vector<testsupport::CfbNode> root = {cfb_stream("Version.Txt", "Version=2")};
  if (!pcb.empty()) root.push_back(cfb_storage("PCBLib", std::move(pcb)));
  if (!sch.empty()) root.push_back(cfb_storage("SchLib", std::move(sch)));
  return build_cfb(cfb_storage("Root Entry", root)).bytes;
}

// Joins every library note into one string, used as the failure message so a failing check shows
// all notes.
std::string notes_of(const Library& lib) {
  std::string out;
  for (const auto& n : lib.notes) out += n.item + ": " + n.reason + "\n";
  return out;
}

// A schematic library of one component "PART" whose footprint is `model`.
std::string schlib(const std::string& model) {
  namespace sl = schlib_library_test;
  // Builds one component with one binary pin and a model record whose ModelName is the footprint
  // name, marked current.
  const sl::Bytes data = sl::concat(
      {sl::text("|RECORD=1|LibReference=PART|PartCount=2|"), sl::binary_pin({}),
       sl::text("|RECORD=44|"),
       sl::text("|RECORD=45|OwnerIndex=0|ModelName=" + model + "|ModelType=PCBLIB|IsCurrent=T|")});
  return sl::str(sl::library({sl::component("PART", data)}));
}

// A PCB library of one footprint `name` showing its one model, `model`,
// which the library holds.
std::string pcblib_with_model(const std::string& name, const std::string& model) {
  // The model stream holds the STEP prefix followed by the model's name. A test can then check
  // that a body's file bytes match its own name.
  const std::string step = "ISO-10303-21;" + model;
  const std::vector<Bytes> records{body(69, "MODELID={M}|MODEL.MODELTYPE=1")};
  return str(
      build_cfb(
          cfb_storage("Root Entry",
                      {cfb_stream("FileHeader", "PCB 6.0 Binary Library File"),
                       cfb_storage("Library",
                                   {cfb_storage("Models",
                                                {cfb_stream("Data", param_stream("EMBED=TRUE|ID={M}|NAME=" + model)),
                                                 cfb_stream("0", compressed(step))})}),
                       cfb_storage(name, {cfb_stream("Data", str(pcblib_test::data_stream(name, records)))})}))
          .bytes);
}

TEST(IntLib, BodiesShowTheModelsOfTheirOwnEmbeddedLibrary) {
  // Both embedded libraries use the same model ID {M}. The check below shows each footprint's body
  // resolving to the model file of its own library, not the other one.
  const Bytes file = intlib_file({cfb_stream("0", compressed(pcblib_with_model("FIRST", "first.step"))),
                                  cfb_stream("1", compressed(pcblib_with_model("SECOND", "second.step")))});
  pinmorph::Result<Library> lib = intlib::read_intlib_library(file);
  ASSERT_TRUE(lib.ok()) << lib.error().message();
  ASSERT_EQ(lib->model_files.size(), 2u);
  ASSERT_EQ(lib->footprints.size(), 2u);
  for (const auto& fp : lib->footprints) {
    SCOPED_TRACE(fp.source_name);
    ASSERT_EQ(fp.bodies.size(), 1u);
    const auto& m = std::get<pinmorph::parts::ModelBody>(fp.bodies[0].shape);
    ASSERT_TRUE(m.file);
    EXPECT_EQ(lib->model_files.at(*m.file).name, fp.source_name == "FIRST" ? "first.step" : "second.step");
    EXPECT_EQ(lib->model_files.at(*m.file).bytes, "ISO-10303-21;" + m.name);
  }
}

TEST(IntLib, ReadsEveryEmbeddedLibrary) {
  // The pads are 2 + 2 + 3 = 7 and the footprints 3. The expected order puts C0603 before R0603,
  // though R0603 is written first. The second schematic stream inflates to text that is not a
  // compound file and gives the one note.
  const Bytes file = intlib_file(
      {cfb_stream("0", compressed(pcblib({"R0603", "C0603"}, 2))),
       // A few bytes before the zlib header are stepped over.
       cfb_stream("1", std::string("\x01\x00\x00\x00", 4) + compressed(pcblib({"SOT23"}, 3)))},
      {cfb_stream("0", compressed(schlib("SOT23"))), cfb_stream("1", compressed("no library"))});
  // The same whether the embedded libraries are read on one thread or several.
  for (unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    // Reading with one worker and with four must give the same footprints, symbols and notes.
    pinmorph::Result<Library> lib = intlib::read_intlib_library(file, workers);
    ASSERT_TRUE(lib.ok()) << lib.error().alternate();
    EXPECT_EQ(lib->format, "Altium IntLib");
    ASSERT_EQ(lib->footprints.size(), 3u);
    EXPECT_EQ(lib->footprints[0].source_name, "C0603");
    EXPECT_EQ(lib->footprints[2].source_name, "SOT23");
    EXPECT_EQ(lib->footprints[2].pads.size(), 3u);
    EXPECT_EQ(lib->source_items.at("pad"), 7u);
    EXPECT_EQ(lib->source_items.at("footprint"), 3u);
    // The symbol's footprint is the one of the same file.
    ASSERT_EQ(lib->symbols.size(), 1u);
    EXPECT_EQ(lib->symbols[0].source_name, "PART");
    EXPECT_EQ(lib->symbols[0].pins.size(), 1u);
    // The symbol's model name SOT23 matches the footprint from PCBLib stream 1, so its link is
    // marked internal.
    EXPECT_EQ(lib->symbols[0].footprint.name, "SOT23");
    EXPECT_TRUE(lib->symbols[0].footprint.internal);
    ASSERT_EQ(lib->notes.size(), 1u) << notes_of(*lib);
    EXPECT_EQ(lib->notes[0].item, "schematic library /SchLib/1");
    EXPECT_EQ(lib->notes[0].reason, "not an OLE2 compound document (bad magic): left out");
  }
}

TEST(IntLib, DamagedStreamsAreLeftOutAndTheRestConverts) {
  const std::string good = compressed(pcblib({"GOOD"}));
  std::string corrupt = good;
  corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
  corrupt[corrupt.size() / 2 + 1] = static_cast<char>(corrupt[corrupt.size() / 2 + 1] ^ 0x55);
  // Only stream 0 is intact. Stream 1 has no zlib header, stream 2 is cut in half, and stream 3
  // has two bytes flipped midway. Stream 4 inflates but is not a PCB library. Each bad stream is
  // noted and left out.
  const Bytes file = intlib_file({cfb_stream("0", good), cfb_stream("1", "plain text, no zlib"),
                                  cfb_stream("2", good.substr(0, good.size() / 2)),
                                  cfb_stream("3", corrupt),
                                  cfb_stream("4", compressed("not a compound file"))});
  pinmorph::Result<Library> lib = intlib::read_intlib_library(file);
  ASSERT_TRUE(lib.ok()) << lib.error().alternate();
  ASSERT_EQ(lib->footprints.size(), 1u);
  const std::string notes = notes_of(*lib);
  EXPECT_NE(notes.find("stream /PCBLib/1: no zlib header in the first 16 bytes: left out"),
            std::string::npos) << notes;
  EXPECT_NE(notes.find("stream /PCBLib/2: zlib data ends early: left out"), std::string::npos)
      << notes;
  EXPECT_NE(notes.find("stream /PCBLib/3: corrupt zlib data"), std::string::npos) << notes;
  EXPECT_NE(notes.find("PCB library /PCBLib/4: read PcbLib"), std::string::npos) << notes;
}

TEST(IntLib, ZipBombIsStoppedAtTheBound) {
  // 20 MB of zeros packs into some 20 KB: far more than 64 times the file.
  const std::string bomb = compressed(std::string(20'000'000, '\0'));
  const Bytes file = intlib_file({cfb_stream("0", bomb), cfb_stream("1", compressed(pcblib({"OK"})))});
  // The bound applies across the whole file. The bomb in stream 0 is dropped, but the small
  // library after it in stream 1 is still unpacked.
  pinmorph::Result<intlib::Unpacked> unpacked = intlib::unpack_intlib(file);
  ASSERT_TRUE(unpacked.ok());
  ASSERT_EQ(unpacked->libraries.size(), 1u);
  EXPECT_EQ(unpacked->libraries[0].stream, "/PCBLib/1");
  ASSERT_EQ(unpacked->problems.size(), 1u);
  // The expected bound is the file's size times kInflateMultiple plus kInflateSlack, the same two
  // figures the message spells out.
  const std::size_t bound = file.size() * intlib::kInflateMultiple + intlib::kInflateSlack;
  EXPECT_EQ(unpacked->problems[0].reason,
            "inflates beyond " + std::to_string(bound) +
                " bytes (all embedded libraries may take 64 times the file's size plus 1048576 "
                "bytes): left out");
}

TEST(IntLib, InflateLimitIsExact) {
  const std::string data(100'000, 'x');
  const std::string z = compressed(data);
  const std::span<const std::uint8_t> in(reinterpret_cast<const std::uint8_t*>(z.data()), z.size());
  // A limit equal to the inflated size passes. One byte less fails, so the limit counts bytes
  // exactly.
  pinmorph::Result<std::vector<std::uint8_t>> ok = intlib::inflate_bounded(in, data.size());
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->size(), data.size());
  pinmorph::Result<std::vector<std::uint8_t>> over = intlib::inflate_bounded(in, data.size() - 1);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message(), "inflates beyond 99999 bytes");
}

TEST(IntLib, FilesWithoutEmbeddedLibrariesFail) {
  // A compound file with neither storage fails with its own message. Four plain bytes fail
  // earlier, at reading the container.
  const Bytes empty = build_cfb(cfb_storage("Root Entry", {cfb_stream("Version.Txt", "x")})).bytes;
  pinmorph::Result<Library> lib = intlib::read_intlib_library(empty);
  ASSERT_FALSE(lib.ok());
  EXPECT_EQ(lib.error().message(), "no embedded libraries found in IntLib");
  const Bytes text = {'n', 'o', 'p', 'e'};
  EXPECT_EQ(intlib::read_intlib_library(text).error().message(), "read IntLib");
}

TEST(IntLib, SymbolsLinkToFootprintsOfTheSameFile) {
  Library lib;
  // Names differ only in case or a trailing space, to show how a symbol's footprint name is
  // matched to a footprint.
  for (const char* name : {"SOIC-8", "R0603", "c0603", "C0603"}) {
    lib.footprints.emplace_back();
    lib.footprints.back().source_name = name;
  }
  for (const char* link : {"SOIC-8", "r0603", "c0603", "C0603 ", "OTHER", ""}) {
    lib.symbols.emplace_back();
    lib.symbols.back().footprint.name = link;
  }
  // Other footprints a part may take link the same way.
  lib.symbols[0].other_footprints = {{.name = "r0603", .library = "", .internal = false},
                                     {.name = "OTHER", .library = "", .internal = false}};
  // An exact name match wins: c0603 stays c0603. When there is none, a match ignoring case takes
  // the footprint's spelling, so r0603 becomes R0603. A trailing space, an unknown name or an
  // empty name finds nothing and stays external. The other footprints of a part follow the same
  // rule.
  intlib::link_footprints(lib);
  EXPECT_EQ(lib.symbols[0].other_footprints[0].name, "R0603");
  EXPECT_TRUE(lib.symbols[0].other_footprints[0].internal);
  EXPECT_FALSE(lib.symbols[0].other_footprints[1].internal);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"SOIC-8", true}, {"R0603", true}, {"c0603", true}, {"C0603 ", false}, {"OTHER", false},
      {"", false}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lib.symbols[i].footprint.name, expected[i].first) << i;
    EXPECT_EQ(lib.symbols[i].footprint.internal, expected[i].second) << i;
  }
}

}  // namespace
