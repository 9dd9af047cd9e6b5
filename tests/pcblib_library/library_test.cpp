// Whole libraries: footprint storages of a compound file into one Library,
// with names from the parameters, failures for footprints that cannot be
// read, library-wide counts and notes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "altium_pcblib_library.h"
#include "records.h"
#include "support/cfb_writer.h"

namespace {

using namespace pcblib_library_test;
using pinmorph::parts::Library;
using testsupport::build_cfb;
using testsupport::cfb_storage;
using testsupport::cfb_stream;
using testsupport::CfbNode;
using Bytes = pcblib_test::Bytes;

// Builds one footprint storage holding a Data stream whose name block is the storage name. A
// Parameters stream is added only when params is non-empty, so calling without params leaves the
// reader only the name block to name the footprint from.
CfbNode footprint(const std::string& storage, const std::vector<Bytes>& records,
                  const std::string& params = "") {
  std::vector<CfbNode> streams = {
      cfb_stream("Data", str(pcblib_test::data_stream(storage, records)))};
  if (!params.empty()) streams.push_back(cfb_stream("Parameters", param_stream(params)));
  return cfb_storage(storage, std::move(streams));
}

// Wraps the children in the "Root Entry" storage and returns the compound file's bytes. A tree,
// when given, is passed through unchanged to lay out the directory, as the equal-names test does
// with cfb_right_chain.
Bytes library(std::vector<CfbNode> children,
              std::optional<testsupport::CfbTree> tree = std::nullopt) {
  return build_cfb(cfb_storage("Root Entry", std::move(children), std::move(tree))).bytes;
}

// Reads with the given number of workers. On failure the expectation prints the error's alternate
// text and an empty Library is returned, so later size assertions fail without dereferencing an
// error.
Library read_ok(const Bytes& bytes, unsigned workers = 1) {
  pinmorph::Result<Library> lib = altium_pcblib::read_pcblib_library(bytes, workers);
  EXPECT_TRUE(lib.ok()) << (lib ? "" : lib.error().alternate());
  return lib ? std::move(*lib) : Library{};
}

TEST(Library, ReadsEveryFootprintAndReportsTheBrokenOnes) {
  // The storage name is cut to its first 31 characters, so the full name expected below can only
  // come from the PATTERN parameter.
  const std::string long_name = "A FOOTPRINT NAME OF MORE THAN THIRTY-ONE CHARACTERS";
  PadSpec p;
  // Per the expected reason below, BROKEN's four-byte Data stream claims a 255-byte name block it
  // cannot hold. NODATA has parameters but no Data stream at all. Both must end up among the
  // failures, not the footprints.
  const Bytes bytes = library({
      cfb_stream("FileHeader", "PCB 6.0 Binary Library File"),
      cfb_storage("Library", {cfb_storage("Models", {cfb_stream(
                                  "Data", param_stream("EMBED=FALSE|ID={M}|NAME=m.step"))})}),
      footprint(long_name.substr(0, 31), {pad(p), track(33, 0, 0, kMm, 0, 1), track(12, 0, 0, 1, 1, 1)},
                "|PATTERN=" + long_name + "|DESCRIPTION=d|HEIGHT=1mm"),
      footprint("SECOND", {pad(p), pad(p), body(69, "MODELID={M}|MODEL.MODELTYPE=1"), track(12, 0, 0, 1, 1, 1)}),
      cfb_storage("BROKEN", {cfb_stream("Data", std::string("\xFF\0\0\0", 4)),
                             cfb_stream("Parameters", param_stream("|PATTERN=Broken one"))}),
      cfb_storage("NODATA", {cfb_stream("Parameters", param_stream("|PATTERN=x"))}),
  });
  // The same whether the footprints are read on one thread or several.
  for (unsigned workers : {1u, 4u}) {
    // Labels any failure with the worker count, since both runs share the same assertions.
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const Library lib = read_ok(bytes, workers);
    EXPECT_EQ(lib.format, "Altium PcbLib");
    // Only the two readable footprints are listed; the other two storages appear among the
    // failures instead.
    ASSERT_EQ(lib.footprints.size(), 2u);
    // Listing order: shorter names first, as the compound file sorts them.
    EXPECT_EQ(lib.footprints[0].source_name, "SECOND");
    EXPECT_EQ(lib.footprints[1].source_name, long_name);
    EXPECT_EQ(lib.footprints[1].description, "d");
    EXPECT_EQ(lib.footprints[0].pads.size(), 2u);
    // The body names model {M}, so its note takes "m.step" from the Models Data stream even though
    // that model is not embedded.
    EXPECT_EQ(lib.footprints[0].log.notes.front().item, "3d body \"m.step\"");

    // Failures keep listing order too, BROKEN before NODATA. Each carries the PATTERN name from
    // its own Parameters stream, although its Data was never read.
    ASSERT_EQ(lib.failures.size(), 2u);
    EXPECT_EQ(lib.failures[0].kind, "footprint");
    EXPECT_EQ(lib.failures[0].source_name, "Broken one");
    // The footprint reader's own message is prefixed with the stream it came from.
    EXPECT_EQ(lib.failures[0].reason, "Data stream: name block of 255 bytes overruns the stream");
    EXPECT_EQ(lib.failures[1].source_name, "x");
    EXPECT_EQ(lib.failures[1].reason, "no such entry: /NODATA/Data");

    // Counts cover what the file holds, not what was kept: four footprint storages including the
    // two failures, pads 1 + 2, and tracks 1 + 2 from the two good footprints.
    EXPECT_EQ(lib.source_items.at("footprint"), 4u);
    EXPECT_EQ(lib.source_items.at("pad"), 3u);
    EXPECT_EQ(lib.source_items.at("track"), 3u);
    // Both good footprints have a track on layer 12. One library note sums them ("in 2
    // footprints") instead of repeating the note per footprint.
    ASSERT_EQ(lib.notes.size(), 1u);
    EXPECT_EQ(lib.notes[0].item, "layer Mid-Layer 11");
    EXPECT_EQ(lib.notes[0].reason, "no counterpart: its items are left out (in 2 footprints)");
  }
}

// Two storages share the name SAME, so only their distinct PATTERN names and pad counts (1, then
// 2) can show that each entry was read once, from its own node, in order.
TEST(Library, StoragesWithEqualNamesAreEachReadOnce) {
  PadSpec p;
  const Bytes bytes = library({footprint("SAME", {pad(p)}, "|PATTERN=one"),
                               footprint("SAME", {pad(p), pad(p)}, "|PATTERN=two")},
                              testsupport::cfb_right_chain(2));
  const Library lib = read_ok(bytes);
  ASSERT_EQ(lib.footprints.size(), 2u);
  EXPECT_EQ(lib.footprints[0].source_name, "one");
  EXPECT_EQ(lib.footprints[0].pads.size(), 1u);
  EXPECT_EQ(lib.footprints[1].source_name, "two");
  EXPECT_EQ(lib.footprints[1].pads.size(), 2u);
}

TEST(Library, ErrorsForFilesThatAreNoLibrary) {
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  // Five ASCII bytes are not a compound file, so reading fails before any footprint is looked at.
  pinmorph::Result<Library> r = altium_pcblib::read_pcblib_library(text);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "read PcbLib");

  // A well-formed compound file with a Library storage but no footprint storages is an error
  // rather than an empty library. The header text "x" is not what gets reported.
  r = altium_pcblib::read_pcblib_library(
      library({cfb_stream("FileHeader", "x"), cfb_storage("Library", {})}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "no footprint storages found in PcbLib");
}

// Compresses text with zlib at level 9. compressBound gives the worst-case buffer, compress2
// writes the real length back into size, and resize trims to it. EXPECT is used because ASSERT
// cannot return from a function that returns a value.
std::string deflated(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                      9),
            Z_OK);
  out.resize(size);
  return out;
}

// A minimal STEP file, small enough to fit within any library's inflation budget.
const std::string kStep = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";

// A library whose Models storage lists one model per entry of `models` (its
// properties in the Data stream, then its stream "0", "1", ...), and the
// footprints given.
Bytes library_with_models(const std::vector<std::pair<std::string, std::string>>& models,
                          std::vector<CfbNode> footprints) {
  std::string list;
  std::vector<CfbNode> streams;
  // Model i's properties are appended to one list in order, and its bytes go into a stream named
  // by its index.
  for (std::size_t i = 0; i < models.size(); ++i) {
    list += param_stream(models[i].first);
    streams.push_back(cfb_stream(std::to_string(i), models[i].second));
  }
  // Data goes in front only after the loop, so streams "0", "1", ... keep matching the order of
  // the property records in list.
  streams.insert(streams.begin(), cfb_stream("Data", list));
  std::vector<CfbNode> children = {
      cfb_stream("FileHeader", "PCB 6.0 Binary Library File"),
      cfb_storage("Library", {cfb_storage("Models", std::move(streams))})};
  // Footprint storages sit at the root beside FileHeader and Library.
  for (CfbNode& fp : footprints) children.push_back(std::move(fp));
  return library(std::move(children));
}

TEST(Library, ModelFilesAreInflatedOnceAndBodiesNameThem) {
  // Four megabytes of zeros deflate to a few kilobytes: beyond what a
  // library of this size may inflate to.
  const std::string bomb(std::size_t{4} << 20, '\0');
  // A is embedded and good; B is embedded but inflates past the budget; C is not embedded; D is
  // embedded but is not zlib data. Both footprints use A.
  const Bytes bytes = library_with_models(
      {{"EMBED=TRUE|ID={A}|NAME=a.step", deflated(kStep)},
       {"EMBED=TRUE|ID={B}|NAME=bomb.step", deflated(bomb)},
       {"EMBED=FALSE|ID={C}|NAME=c.step", deflated(kStep)},
       {"EMBED=TRUE|ID={D}|NAME=bad.step", "not zlib"}},
      {footprint("ONE", {body(69, "MODELID={A}|MODEL.MODELTYPE=1"),
                         body(69, "MODELID={C}|MODEL.MODELTYPE=1"),
                         body(69, "MODELID={B}|MODEL.MODELTYPE=1")}),
       footprint("TWO", {body(69, "MODELID={A}|MODEL.MODELTYPE=1")})});
  for (unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const Library lib = read_ok(bytes, workers);
    // Only a.step is kept, and only once, although two footprints reference it.
    ASSERT_EQ(lib.model_files.size(), 1u);
    EXPECT_EQ(lib.model_files[0].name, "a.step");
    EXPECT_EQ(lib.model_files[0].bytes, kStep);
    // All four list entries are counted, whether they were kept or not.
    EXPECT_EQ(lib.source_items.at("3d model"), 4u);
    ASSERT_EQ(lib.footprints.size(), 2u);
    const auto file_of = [](const pinmorph::parts::Body& b) {
      return std::get<pinmorph::parts::ModelBody>(b.shape).file;
    };
    for (const auto& fp : lib.footprints) {
      SCOPED_TRACE(fp.source_name);
      ASSERT_FALSE(fp.bodies.empty());
      // Every footprint's first body points to model file 0, the shared a.step.
      EXPECT_EQ(file_of(fp.bodies[0]), std::optional<std::size_t>(0));
    }
    // Picks ONE without relying on how the two equal-length names are listed.
    const auto& one = lib.footprints[0].source_name == "ONE" ? lib.footprints[0] : lib.footprints[1];
    ASSERT_EQ(one.bodies.size(), 3u);
    EXPECT_FALSE(file_of(one.bodies[1]));  // not embedded
    EXPECT_FALSE(file_of(one.bodies[2]));  // refused
    // True when some library note contains both substrings; an empty reason matches every note.
    auto library_note = [&](std::string_view item, std::string_view reason) {
      for (const auto& n : lib.notes)
        if (n.item.find(item) != std::string::npos && n.reason.find(reason) != std::string::npos)
          return true;
      return false;
    };
    EXPECT_TRUE(library_note("3d model \"bomb.step\"", "inflates beyond"));
    EXPECT_TRUE(library_note("3d model \"bad.step\"", "no zlib header"));
    // With the empty reason this asserts that no library note mentions c.step at all, so a model
    // that is not embedded is skipped silently.
    EXPECT_FALSE(library_note("c.step", ""));
  }
}

// The budget is spent in the list's order, whatever order the files
// inflate in: the first large file is kept, the second does not fit in
// what the first left, and a small one after them is kept.
TEST(Library, ModelsAreKeptInListOrderWithinTheBudget) {
  // 800 KiB of one repeated byte deflates to a small stream, so the library stays small while each
  // inflated model is large.
  const std::string large(800 * 1024, 'x');
  const Bytes bytes = library_with_models(
      {{"EMBED=TRUE|ID={A}|NAME=a.step", deflated(large)},
       {"EMBED=TRUE|ID={B}|NAME=b.step", deflated(large)},
       {"EMBED=TRUE|ID={C}|NAME=c.step", deflated(kStep)}},
      {footprint("ONE", {body(69, "MODELID={B}|MODEL.MODELTYPE=1"),
                         body(69, "MODELID={C}|MODEL.MODELTYPE=1")})});
  // 32 times the file's size plus 1 MiB, less the first file.
  const std::size_t left = 32 * bytes.size() + (std::size_t{1} << 20) - large.size();
  // Worked example: a.step takes 819200 bytes of the 32 * size + 1048576 budget, leaving 32 * size
  // + 229376. That is below 819200 only while the file is under 18432 bytes; otherwise b.step
  // would fit and the test would prove nothing.
  ASSERT_LT(left, large.size());
  // With more workers the files may finish inflating out of order, yet the budget must be charged
  // in list order each time.
  for (unsigned workers : {1u, 2u, 4u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const Library lib = read_ok(bytes, workers);
    // b.step is dropped, so c.step moves up to index 1 of model_files.
    ASSERT_EQ(lib.model_files.size(), 2u);
    EXPECT_EQ(lib.model_files[0].name, "a.step");
    EXPECT_EQ(lib.model_files[0].bytes, large);
    EXPECT_EQ(lib.model_files[1].name, "c.step");
    EXPECT_EQ(lib.model_files[1].bytes, kStep);
    ASSERT_EQ(lib.notes.size(), 1u);
    EXPECT_EQ(lib.notes[0].item, "3d model \"b.step\"");
    EXPECT_EQ(lib.notes[0].reason,
              "inflates beyond " + std::to_string(left) +
                  " bytes (all models of a library may take 32 times its size plus 1048576 "
                  "bytes): left out");
    ASSERT_EQ(lib.footprints.size(), 1u);
    const auto& bodies = lib.footprints[0].bodies;
    ASSERT_EQ(bodies.size(), 2u);
    // The body of B has no file. The body of C points to index 1, its place after the drop, not
    // its list position 2.
    EXPECT_FALSE(std::get<pinmorph::parts::ModelBody>(bodies[0].shape).file);
    EXPECT_EQ(std::get<pinmorph::parts::ModelBody>(bodies[1].shape).file,
              std::optional<std::size_t>(1));
  }
}

}  // namespace
