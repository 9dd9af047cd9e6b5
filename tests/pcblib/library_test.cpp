// Whole PcbLib libraries: container, footprint storages, primary footprint
// choice, alternates and the library-level errors.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "altium_pcblib.h"
#include "data_stream.h"
#include "support/cfb_writer.h"

namespace altium_pcblib {
namespace {

using json = nlohmann::json;
using pcblib_test::Bytes;
using pcblib_test::data_stream;
using pcblib_test::pad_record;
using testsupport::CfbNode;
using testsupport::build_cfb;
using testsupport::cfb_storage;
using testsupport::cfb_stream;

// Copies the bytes one for one into a string, the form cfb_stream takes for stream contents.
std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A footprint storage whose Data stream holds `pads` pad records named
// "1", "2", ...; the name block carries `name` + " body".
CfbNode footprint(const std::string& storage, std::size_t pads) {
  std::vector<Bytes> records;
  for (std::size_t i = 1; i <= pads; ++i) records.push_back(pad_record(std::to_string(i)));
  // module_name comes from the name block inside Data, so the parsed name is storage + " body",
  // not the storage name or the Parameters text.
  return cfb_storage(storage, {cfb_stream("Data", str(data_stream(storage + " body", records))),
                               cfb_stream("Parameters", "|PATTERN=" + storage + "|")});
}

// A storage holding only a Data stream with the given bytes, used for malformed or hand-made
// streams.
CfbNode with_data(const std::string& storage, const Bytes& data) {
  return cfb_storage(storage, {cfb_stream("Data", str(data))});
}

// Appends a FileHeader stream as the root's last child. With a hand-made sibling tree, the new
// child gets no links of its own and is hung on the right end of the chain from the root.
Bytes library(std::vector<CfbNode> children,
              std::optional<testsupport::CfbTree> tree = std::nullopt) {
  children.push_back(cfb_stream("FileHeader", "PCB 6.0 Binary Library File"));
  if (tree) {
    // The extra stream goes last in the listing.
    tree->left.push_back(-1);
    tree->right.push_back(-1);
    int last = tree->root;
    // Follow right links from the root to the node that has none.
    while (tree->right[static_cast<std::size_t>(last)] != -1)
      last = tree->right[static_cast<std::size_t>(last)];
    tree->right[static_cast<std::size_t>(last)] = static_cast<int>(children.size() - 1);
  }
  return build_cfb(cfb_storage("Root Entry", std::move(children), tree)).bytes;
}

json parse_ok(const Bytes& bytes) {
  pinmorph::Result<json> r = parse_altium_pcblib_bytes(bytes);
  // On failure, record the detailed error text and return null, so the test goes on and fails at
  // its comparisons.
  if (!r) {
    ADD_FAILURE() << r.error().alternate();
    return json();
  }
  return std::move(r).value();
}

std::string error_of(const Bytes& bytes) {
  pinmorph::Result<json> r = parse_altium_pcblib_bytes(bytes);
  return r ? "<no error>" : r.error().alternate();
}

// module_name and pad_count of the document and of its alternates.
std::vector<std::pair<std::string, std::uint64_t>> summary(const json& doc) {
  std::vector<std::pair<std::string, std::uint64_t>> out;
  // The defaults "?" and 999 make a missing key visible in the summary instead of throwing.
  out.emplace_back(doc.value("module_name", "?"), doc.value("pad_count", std::uint64_t{999}));
  if (doc.contains("_alternates"))
    for (const json& fp : doc["_alternates"])
      out.emplace_back(fp.value("module_name", "?"), fp.value("pad_count", std::uint64_t{999}));
  return out;
}

using Summary = std::vector<std::pair<std::string, std::uint64_t>>;

TEST(ParsePcbLib, TwoFootprintsGoldenDocument) {
  Bytes big = data_stream("Big One", {pad_record("1"), pad_record("2")});
  // Big One has two pads against one for SMALL, so it becomes the document and SMALL its only
  // alternate. The top level gets _source and the alternate does not.
  Bytes lib = library({footprint("SMALL", 1), with_data("BIG", big)});
  json doc = parse_ok(lib);
  // Default geometry: 100000 units times 2.54e-6 gives 0.254 mm, and y 0 negated is -0.0.
  json pad1 = {{"number", "1"},
               {"type", "smd"},
               {"shape", "rect"},
               {"at", {0.0, -0.0, 0.0}},
               {"size", {0.254, 0.254}},
               {"layers", {"F.Cu", "F.Paste", "F.Mask"}},
               {"drill", nullptr}};
  json pad2 = pad1;
  pad2["number"] = "2";
  json expected = {{"module_name", "Big One"},
                   {"pad_count", std::uint64_t{2}},
                   {"pads", {pad1, pad2}},
                   {"silk_markers", json::array()},
                   {"pin1_silk", {{"found", true}}},
                   {"_source", "altium_pcblib"},
                   {"_alternates",
                    {{{"module_name", "SMALL body"},
                      {"pad_count", std::uint64_t{1}},
                      {"pads", {pad1}},
                      {"silk_markers", json::array()},
                      {"pin1_silk", {{"found", true}}}}}}};
  EXPECT_EQ(doc, expected) << doc.dump(1);
  // The value model keeps keys in byte order.
  EXPECT_EQ(doc.begin().key(), "_alternates");
}

// The primary is the footprint with the most pads. Alternates follow by pad count, highest first,
// and equal counts keep listing order, as P before S and Q before R show.
TEST(ParsePcbLib, PrimaryIsMostPadsFirstListedOnTies) {
  using testsupport::cfb_right_chain;
  struct Case {
    const char* what;
    Bytes lib;
    Summary expected;
  };
  const Case cases[] = {
      {"more pads wins", library({footprint("A4", 4), footprint("B8", 8)}),
       {{"B8 body", 8}, {"A4 body", 4}}},
      {"single footprint", library({footprint("ONLY", 3)}), {{"ONLY body", 3}}},
      // The balanced tree lists shorter names first: "ZZ" before "AAA".
      {"equal counts keep tree order", library({footprint("AAA", 2), footprint("ZZ", 2)}),
       {{"ZZ body", 2}, {"AAA body", 2}}},
      {"listing order of a hand-made tree",
       library({footprint("Q", 1), footprint("P", 5), footprint("R", 1), footprint("S", 5),
                footprint("T", 0)},
               cfb_right_chain(5)),
       {{"P body", 5}, {"S body", 5}, {"Q body", 1}, {"R body", 1}, {"T body", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = parse_ok(c.lib);
    EXPECT_EQ(summary(doc), c.expected);
    EXPECT_EQ(doc["_source"], "altium_pcblib");
    // _alternates is present only when there is more than one footprint.
    EXPECT_EQ(doc.contains("_alternates"), c.expected.size() > 1);
    if (doc.contains("_alternates")) {
      for (const json& fp : doc["_alternates"]) EXPECT_FALSE(fp.contains("_source"));
    }
  }
}

TEST(ParsePcbLib, PlaceholderFootprints) {
  // Listed first ("A" before "BB") and no footprint has pads: the
  // placeholder is the primary one.
  json doc = parse_ok(library({with_data("A", {1, 2, 3}), footprint("BB", 0)}));
  EXPECT_EQ(doc["module_name"], "A");
  // A too-short Data stream still becomes a footprint: the placeholder takes the storage name and
  // keeps its error.
  EXPECT_EQ(doc["_parse_error"], "stream too short (3 bytes)");
  EXPECT_EQ(doc["_source"], "altium_pcblib");
  EXPECT_EQ(doc["pad_count"], 0u);
  EXPECT_EQ(summary(doc), (Summary{{"A", 0}, {"BB body", 0}}));

  // A footprint with pads goes before it; the placeholder keeps its keys.
  doc = parse_ok(library({with_data("A", {9, 0, 0, 0, 1}), footprint("BB", 1)}));
  EXPECT_EQ(summary(doc), (Summary{{"BB body", 1}, {"A", 0}}));
  ASSERT_EQ(doc["_alternates"].size(), 1u);
  EXPECT_EQ(doc["_alternates"][0]["_parse_error"], "footprint name block overruns stream");
  EXPECT_EQ(doc["_alternates"][0]["_source"], "altium_pcblib");
}

TEST(ParsePcbLib, WhichStoragesAreFootprints) {
  Bytes pads = data_stream("hidden", {pad_record("1"), pad_record("2"), pad_record("3")});
  // Three storages carry the three-pad Data under other names, and two of them show up. The
  // root-level Data stream is not inside a storage, and storages whose Data is a storage or absent
  // yield nothing.
  Bytes lib = library({with_data("Library", pads), with_data("FileVersionInfo", pads),
                       with_data("\x01Hidden", pads), cfb_stream("Data", str(pads)),
                       with_data("library", pads), with_data("\x02X", pads), footprint("FP", 1),
                       // Not a footprint's Data: a storage, or absent.
                       cfb_storage("DataIsStorage", {cfb_storage("Data", {})}),
                       cfb_storage("NoData", {cfb_stream("Parameters", "x")})});
  json doc = parse_ok(lib);
  // Only the exact names are left out.
  EXPECT_EQ(summary(doc), (Summary{{"hidden", 3}, {"hidden", 3}, {"FP body", 1}}));
}

TEST(ParsePcbLib, StorageWithUnreadableDataIsSkipped) {
  // A regular-sector Data stream whose FAT chain loops onto itself.
  std::vector<Bytes> records(60, pad_record("L"));
  testsupport::CfbImage img = build_cfb(cfb_storage(
      "Root Entry", {with_data("LOOP", data_stream("loop", records)), footprint("OK", 2)}));
  std::uint32_t start = img.start_of("/LOOP/Data");
  // Points the FAT entry of the stream's first sector at itself, so the chain never ends.
  testsupport::put_u32(img.bytes, img.fat_entry_offset(start), start);
  json doc = parse_ok(img.bytes);
  // LOOP is dropped with no error, and OK alone remains.
  EXPECT_EQ(summary(doc), (Summary{{"OK body", 2}}));
}

TEST(ParsePcbLib, LibraryLevelErrors) {
  // Anything not starting with the eight-byte compound-file signature is rejected before opening.
  Bytes signature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  Bytes wrong = signature;
  // Only the last signature byte differs.
  wrong[7] = 0xE0;
  Bytes long_wrong(2000, 0);
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  };
  // A library whose only storages are FileVersionInfo and Library reports none found. Storages
  // that exist but hold no Data stream report none parseable.
  const Case cases[] = {
      {"empty", {}, "not an OLE2 compound document (bad magic)"},
      {"seven signature bytes", Bytes(signature.begin(), signature.end() - 1),
       "not an OLE2 compound document (bad magic)"},
      {"wrong signature", wrong, "not an OLE2 compound document (bad magic)"},
      {"zeros", long_wrong, "not an OLE2 compound document (bad magic)"},
      {"only FileVersionInfo and Library",
       library({cfb_storage("FileVersionInfo", {}),
                cfb_storage("Library", {cfb_stream("Data", "x")}), cfb_stream("Extra", "y")}),
       "no footprint storages found in PcbLib"},
      {"empty root", build_cfb(cfb_storage("Root Entry", {})).bytes,
       "no footprint storages found in PcbLib"},
      {"no Data streams",
       library({cfb_storage("A", {}), cfb_storage("B", {cfb_stream("Parameters", "p")})}),
       "no parseable footprints in PcbLib"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of(c.bytes), c.message);
  }
  // The bare signature passes the signature test and fails to open.
  std::string opened = error_of(signature);
  // rfind at position 0 is a prefix test: the message starts with "open OLE2: ".
  EXPECT_EQ(opened.rfind("open OLE2: ", 0), 0u) << opened;
  // Some reason from the opener must follow the prefix.
  EXPECT_GT(opened.size(), std::string("open OLE2: ").size());
}

TEST(ParsePcbLib, LargeLibraryOpenedInPlace) {
  // A Data stream of more than 1 MiB: the file is opened without padding.
  std::vector<Bytes> records(12000, pad_record("P"));
  Bytes lib = library({with_data("HUGE", data_stream("huge", records)), footprint("S", 1)});
  ASSERT_GT(lib.size(), 1048576u);
  EXPECT_EQ(summary(parse_ok(lib)), (Summary{{"huge", 12000}, {"S body", 1}}));
}

TEST(ParsePcbLib, HostileLibraries) {
  // Sub-block lengths of gigabytes, name blocks longer than the stream and
  // records cut in their header, in one library.
  Bytes giga = data_stream("giga", {pad_record("1")});
  // A pad record whose first sub-block claims 0x7FFFFFFF bytes; decoding stops with the one pad
  // before it.
  Bytes claim = {2, 0xFF, 0xFF, 0xFF, 0x7F};
  giga.insert(giga.end(), claim.begin(), claim.end());
  Bytes cut = data_stream("cut", {pad_record("1"), pad_record("2")});
  // A type byte and one length byte: the record is cut inside its first length.
  cut.push_back(2);
  cut.push_back(9);
  json doc = parse_ok(library({with_data("G", giga), with_data("N", {0xFF, 0xFF, 0xFF, 0xFF, 1}),
                               with_data("C", cut)}));
  // Ordered by pad count: cut with 2, giga with 1, and the placeholder for N's 0xFFFFFFFF name
  // block.
  EXPECT_EQ(summary(doc), (Summary{{"cut", 2}, {"giga", 1}, {"N", 0}}));
}

TEST(ParsePcbLib, ThousandsOfStorages) {
  // 3000 footprints in a degenerate (3000 deep) sibling tree.
  std::vector<CfbNode> children;
  // i % 7 gives pad counts 0 to 6, so F6 (6 pads) is the first listed storage with the most pads.
  for (int i = 0; i < 3000; ++i) children.push_back(footprint("F" + std::to_string(i), i % 7));
  Bytes lib = library(std::move(children), testsupport::cfb_right_chain(3000));
  json doc = parse_ok(lib);
  ASSERT_EQ(doc["_alternates"].size(), 2999u);
  EXPECT_EQ(doc["module_name"], "F6 body");
  // F13 is the next storage with six pads, and F2996 is the last one listed with none.
  EXPECT_EQ(doc["_alternates"][0]["module_name"], "F13 body");
  EXPECT_EQ(doc["_alternates"][2998]["module_name"], "F2996 body");
}

TEST(ParsePcbLib, StoragesWithEqualNamesAreEachReadOnce) {
  // One storage "A" with 2000 pads and 1000 empty storages also named "A":
  // each must be decoded from its own Data stream, once (a lookup by name
  // would decode the big one 1001 times).
  std::vector<CfbNode> children{footprint("A", 2000)};
  // data_stream("", {}) is five bytes, L = 1 and a zero length byte, so each of these decodes to
  // zero pads.
  for (int i = 0; i < 1000; ++i) children.push_back(with_data("A", data_stream("", {})));
  Bytes lib = library(std::move(children), testsupport::cfb_right_chain(1001));
  json doc = parse_ok(lib);
  EXPECT_EQ(doc["module_name"], "A body");
  EXPECT_EQ(doc["pad_count"], 2000u);
  ASSERT_EQ(doc["_alternates"].size(), 1000u);
  for (const json& fp : doc["_alternates"]) EXPECT_EQ(fp["pad_count"], 0u);
}

TEST(ParsePcbLibPath, ReadsTheFileOrReportsWhy) {
  // Writes a library into a per-process temporary directory, then checks that reading it from disk
  // gives the same document as parsing the bytes.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("pcblib_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Bytes lib = library({footprint("ONE", 2)});
  std::filesystem::path file = dir / "one.PcbLib";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(lib.data()), static_cast<std::streamsize>(lib.size()));
  }
  pinmorph::Result<json> from_path = parse_altium_pcblib_path(file.string());
  ASSERT_TRUE(from_path) << from_path.error().alternate();
  EXPECT_EQ(*from_path, parse_ok(lib));

  // The 0xFF byte is not valid UTF-8; the message shows it as U+FFFD.
  std::string missing = (dir / "gone\xFF.PcbLib").string();
  pinmorph::Result<json> r = parse_altium_pcblib_path(missing);
  ASSERT_FALSE(r);
  std::string shown = (dir / "gone\xEF\xBF\xBD.PcbLib").string();
  EXPECT_EQ(r.error().message(), "read .PcbLib: " + shown);
  // alternate() adds the operating system's reason after the message.
  EXPECT_EQ(r.error().alternate(),
            "read .PcbLib: " + shown + ": No such file or directory (os error 2)");

  // A file that is no compound document fails after reading.
  std::filesystem::path text = dir / "text.PcbLib";
  // Five bytes of text fail the signature check, and alternate() then holds only that message.
  std::ofstream(text) << "hello";
  r = parse_altium_pcblib_path(text.string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().alternate(), "not an OLE2 compound document (bad magic)");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace altium_pcblib
