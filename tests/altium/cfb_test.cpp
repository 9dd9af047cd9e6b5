/*
 * Tests of the compound file reader: images are built by build_cfb from a tree of storages and
 * streams, which also records where sectors, FAT entries and directory entries landed, so a test
 * can patch exact bytes before cfb::open, cfb::root_children, cfb::open_stream and
 * cfb::read_stream (or read_path, which reports failures as "error: ..." text) run on them.
 * Well-formed images of versions 3 and 4 must read back byte for byte, list children in the order
 * of the stored tree and decode names. Tolerated quirks must still open. Each listed corruption
 * must give its exact message while damage stays inside its scope. Truncated, randomly damaged and
 * heavily shared images must never yield more stream bytes than the file holds.
 */
#include "pinmorph/cfb.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "support/cfb_writer.h"
#include "support/floods.h"

namespace {

using namespace testsupport;
namespace cfb = pinmorph::cfb;

// Content whose bytes differ from sector to sector, so that a misplaced or
// repeated sector shows.
std::string pattern(std::size_t n, unsigned seed) {
  // The i / 64 term shifts every 64-byte block, so even blocks 256 bytes apart differ: with seed
  // 1, byte 0 is 7 but byte 256 is (7936 + 7 + 4) & 0xFF = 11.
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 31 + seed * 7 + i / 64) & 0xFF);
  return s;
}

// Names of the root's children in listing order, storages marked with "/".
std::vector<std::string> listing(const cfb::File& f) {
  std::vector<std::string> out;
  // The order is whatever root_children returns, so tests compare it against exact expected
  // vectors.
  for (const auto& e : cfb::root_children(f)) out.push_back(e.name + (e.is_storage ? "/" : ""));
  return out;
}

// Used to build expected messages from sector and entry numbers known only after the image is
// built.
std::string num(std::uint64_t v) { return std::to_string(v); }

// Entry ids, breadth-first: 0 root, 1 /FileHeader, 2 /RES, 3 /CAP, 4 /R1,
// 5 /\x01Hidden, 6 /RES/Data, 7 /CAP/Data, 8 /CAP/Other, 9 /R1/Data.
CfbNode sample_library() {
  return cfb_storage("Root Entry",
                     {
                         cfb_stream("FileHeader", pattern(700, 1)),
                         cfb_storage("RES", {cfb_stream("Data", pattern(10000, 2))}),
                         cfb_storage("CAP", {cfb_stream("Data", pattern(65, 3)),
                                             cfb_stream("Other", pattern(4096, 4))}),
                         cfb_storage("R1", {cfb_stream("Data", "")}),
                         cfb_stream("\x01Hidden", pattern(3, 5)),
                     });
}

const std::vector<std::pair<std::string, std::string>>& sample_streams() {
  // Built once and kept; paths and contents must match sample_library() exactly, since round trip,
  // quirk and damage tests check every pair here.
  static const std::vector<std::pair<std::string, std::string>> streams = {
      {"/FileHeader", pattern(700, 1)}, {"/RES/Data", pattern(10000, 2)},
      {"/CAP/Data", pattern(65, 3)},    {"/CAP/Other", pattern(4096, 4)},
      {"/R1/Data", ""},                 {"/\x01Hidden", pattern(3, 5)},
  };
  return streams;
}

// --- Round trips -----------------------------------------------------------

struct RoundTripCase {
  // Becomes the test name through the name generator of INSTANTIATE_TEST_SUITE_P.
  const char* label;
  CfbOptions options;
  // The number of DIFAT sectors the built image must have, checked before reading so a DIFAT case
  // cannot pass by silently using only the header.
  std::size_t difat_sectors;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, EveryStreamReadsBack) {
  CfbImage img = build_cfb(sample_library(), GetParam().options);
  // Asserting the DIFAT count first makes sure the chained cases really exercise a DIFAT chain.
  ASSERT_EQ(img.difat_sectors.size(), GetParam().difat_sectors);
  auto f = cfb::open(img.bytes);
  ASSERT_TRUE(f) << f.error().message();
  // Name order: shorter names first, then upper-cased.
  EXPECT_EQ(listing(*f), (std::vector<std::string>{"R1/", "CAP/", "RES/", "\x01Hidden", "FileHeader"}));
  // Includes the empty /R1/Data and the three-byte hidden stream, which lie at the edges of the
  // size range.
  for (const auto& [path, content] : sample_streams()) EXPECT_EQ(read_path(*f, path), content) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Versions, RoundTrip,
    ::testing::Values(RoundTripCase{"v3", {3, 0}, 0}, RoundTripCase{"v4", {4, 0}, 0},
                      RoundTripCase{"v3_difat_chain", {3, 300}, 2},
                      RoundTripCase{"v4_difat_chain", {4, 1200}, 2}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(CfbRead, StreamsAroundTheMiniCutoff) {
  // Sizes sit on both sides of 64, 512 and 4096, which are the mini sector size, the version 3
  // sector size, and both the mini stream cutoff and the version 4 sector size, so off-by-one
  // errors at each boundary show.
  std::vector<std::size_t> sizes = {1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 8192, 70000};
  std::vector<CfbNode> children;
  // Each stream gets its own seed, so a stream read from another's sectors would not match.
  for (std::size_t n : sizes) children.push_back(cfb_stream("S" + num(n), pattern(n, static_cast<unsigned>(n))));
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    CfbImage img = build_cfb(cfb_storage("Root Entry", children), {version, 0});
    auto f = cfb::open(img.bytes);
    ASSERT_TRUE(f) << f.error().message();
    for (std::size_t n : sizes)
      EXPECT_EQ(read_path(*f, "/S" + num(n)), pattern(n, static_cast<unsigned>(n))) << n;
  }
}

TEST(CfbRead, PathLookupErrors) {
  CfbImage img = build_cfb(sample_library());
  auto f = cfb::open(img.bytes);
  ASSERT_TRUE(f);
  // The error names the first missing component, not the whole path.
  EXPECT_EQ(read_path(*f, "/NOPE/Data"), "error: no such entry: /NOPE");
  EXPECT_EQ(read_path(*f, "/RES/data"), "error: no such entry: /RES/data");  // exact case
  EXPECT_EQ(read_path(*f, "/FileHeader/Data"), "error: not a storage: /FileHeader");
  EXPECT_EQ(read_path(*f, "/RES"), "error: not a stream: /RES");
  // Matching is exact in case but the leading slash may be left out.
  EXPECT_EQ(read_path(*f, "RES/Data"), pattern(10000, 2));  // the leading "/" is optional
}

TEST(CfbRead, NamesDecodeFromUtf16) {
  CfbImage img = build_cfb(cfb_storage(
      "Root Entry", {cfb_storage("544УД16У3", {cfb_stream("Data", "x")}), cfb_stream("a\xF0\x9F\x98\x80", "y"),
                     cfb_stream("LONE", "z"), cfb_stream("", "empty name")}));
  // A lone high surrogate in place of the "O" of "LONE".
  put_u16(img.bytes, img.entry_offset(img.entry_id("/LONE")) + 2, 0xD800);
  auto f = cfb::open(img.bytes);
  ASSERT_TRUE(f);
  // Shorter names come first, so the empty name leads and the long storage name ends the list.
  EXPECT_EQ(listing(*f), (std::vector<std::string>{"", "a\xF0\x9F\x98\x80", "L\xEF\xBF\xBDNE", "544УД16У3/"}));
  EXPECT_EQ(read_path(*f, "/544УД16У3/Data"), "x");
  // The path "/" names the stream with the empty name, not the root.
  EXPECT_EQ(read_path(*f, "/"), "empty name");
}

// --- Listing order ------------------------------------------------------

TEST(CfbListing, FollowsTheStoredTreeNotTheNames) {
  // In-order walk of: R(2) with left S(3) -> right Q(1), and right P(0).
  CfbTree tree;
  // Indexes are positions in the children list below: 0 P, 1 Q, 2 R, 3 S. The top is R, its left
  // is S whose right is Q, and R's right is P, so the in-order walk gives S, Q, R, P, which is not
  // name order.
  tree.root = 2;
  tree.left = {-1, -1, 3, -1};
  tree.right = {-1, -1, 0, 1};
  CfbImage img = build_cfb(cfb_storage(
      "Root Entry", {cfb_storage("P", {}), cfb_stream("Q", "q"), cfb_storage("R", {}), cfb_stream("S", "s")}, tree));
  auto f = cfb::open(img.bytes);
  ASSERT_TRUE(f);
  EXPECT_EQ(listing(*f), (std::vector<std::string>{"S", "Q", "R/", "P/"}));
  // Lookup must also follow the stored tree, not search by name order.
  EXPECT_EQ(read_path(*f, "/Q"), "q");
}

TEST(CfbListing, NameOrderIsLengthThenCaseInsensitive) {
  CfbImage img = build_cfb(cfb_storage(
      "Root Entry", {cfb_storage("RES", {}), cfb_storage("cap", {}), cfb_storage("R1", {}),
                     cfb_storage("Cbp", {}), cfb_storage("ZZZZ", {}), cfb_storage("b", {})}));
  auto f = cfb::open(img.bytes);
  ASSERT_TRUE(f);
  // Shortest first, so b (1) precedes R1 (2); among the three-letter names upper-cased comparison
  // gives CAP < CBP < RES; ZZZZ (4) comes last.
  EXPECT_EQ(listing(*f), (std::vector<std::string>{"b/", "R1/", "cap/", "Cbp/", "RES/", "ZZZZ/"}));
}

TEST(CfbListing, DeepTreeNeedsNoRecursion) {
  // With 20000 entries in one chain, a recursive in-order walk would nest 20000 frames deep.
  const int n = 20000;
  std::vector<CfbNode> children;
  std::vector<std::string> expected;
  for (int i = 0; i < n; ++i) {
    // Names count down from s20000 to s1, so name order would put s1 first; the expected listing
    // keeps the insertion order of the stored tree.
    children.push_back(cfb_stream("s" + num(static_cast<std::uint64_t>(n - i)), ""));
    expected.push_back(children.back().name);
  }
  CfbImage img = build_cfb(cfb_storage("Root Entry", std::move(children), cfb_right_chain(n)));
  auto f = cfb::open(img.bytes);
  ASSERT_TRUE(f);
  EXPECT_EQ(listing(*f), expected);
  // The deepest entry must still be found by lookup.
  EXPECT_EQ(read_path(*f, "/s1"), "");
}

// --- Tolerated quirks ------------------------------------------------------

TEST(CfbLenient, AcceptsQuirksOfRealFiles) {
  struct Case {
    const char* label;
    std::function<void(CfbImage&)> patch;
  };
  const std::vector<Case> cases = {
      {"0xFF padding up to 1 MiB",
       [](CfbImage& img) { img.bytes.resize(1048576, 0xFF); }},
      {"a partial sector at the end",
       [](CfbImage& img) { img.bytes.resize(img.bytes.size() + 100, 0); }},
      {"FREESECT slots before the FAT sector in the header DIFAT",
       [](CfbImage& img) {
         // Slots 0 and 2 become free and slot 3 holds the FAT sector, so the reader must skip free
         // slots instead of stopping at the first one.
         put_u32(img.bytes, cfb_header::kDifat, kCfbFreeSector);
         put_u32(img.bytes, cfb_header::kDifat + 8, kCfbFreeSector);
         put_u32(img.bytes, cfb_header::kDifat + 12, img.fat_sectors[0]);
       }},
      {"garbage after the FAT count in the header DIFAT",
       [](CfbImage& img) { put_u32(img.bytes, cfb_header::kDifat + 4, 0); }},
      {"regular chain longer than the size",
       [](CfbImage& img) {
         // /RES/Data is 10000 bytes, 20 sectors of 512, laid out contiguously, so start + 19 is
         // the FAT entry of its last sector; the reader stops at the size and never follows the
         // bogus link.
         put_u32(img.bytes, img.fat_entry_offset(img.start_of("/RES/Data") + 19), 12345678);
       }},
      {"mini chain longer than the size",
       [](CfbImage& img) {
         // /CAP/Data is 65 bytes, two 64-byte mini sectors, so start + 1 is its last mini FAT
         // entry, which must go unread.
         put_u32(img.bytes, img.mini_fat_entry_offset(img.start_of("/CAP/Data") + 1), 0xFFFFFFF0);
       }},
      {"high half of a version 3 stream size",
       [](CfbImage& img) {
         // Version 3 sizes are 32-bit: the upper four bytes of the size field are ignored,
         // including the root's mini stream size at "/".
         for (const char* path : {"/RES/Data", "/CAP/Data", "/"})
           put_u32(img.bytes, img.entry_offset(img.entry_id(path)) + cfb_entry::kSize + 4, 0xDEADBEEF);
       }},
      {"a child link on a stream",
       [](CfbImage& img) { put_u32(img.bytes, img.entry_offset(img.entry_id("/RES/Data")) + cfb_entry::kChild, 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CfbImage img = build_cfb(sample_library());
    c.patch(img);
    auto f = cfb::open(img.bytes);
    ASSERT_TRUE(f) << f.error().message();
    // The root still lists its five children after every patch.
    EXPECT_EQ(listing(*f).size(), 5u);
    for (const auto& [path, content] : sample_streams()) EXPECT_EQ(read_path(*f, path), content) << path;
  }
}

// --- Damaged files -------------------------------------------------------

// One corruption per row. `patch` damages a fresh v3 image of
// sample_library() (or of a DIFAT-chained one) and returns the expected
// message: of `open`, or of reading `path` while the streams outside the
// row's scope still read.
enum class Scope {
  kOpen,     // open fails
  kStream,   // only the stream at `path` fails
  kStorage,  // every stream in the storage holding `path` fails
  kMini,     // small streams may fail (the mini stream or mini FAT is broken)
};

struct Damage {
  // Printed by SCOPED_TRACE so a failing row can be told apart.
  const char* label;
  // Runs after build_cfb, so the message can include sector numbers recorded by the writer.
  std::function<std::string(CfbImage&)> patch;
  Scope scope;
  // Empty for kOpen rows, which read no stream.
  std::string path = {};
  // Selects an image whose DIFAT spans two sectors, for rows that damage the DIFAT chain.
  bool difat_chain = false;
};

// Directory entry id of the path, for patching links and for expected messages.
std::uint32_t entry_at(const CfbImage& img, const char* path) { return img.entry_id(path); }
std::size_t field(const CfbImage& img, const char* path, std::size_t at) {
  // Byte offset of field `at` within the directory entry of `path`.
  return img.entry_offset(img.entry_id(path)) + at;
}

const std::vector<Damage>& damages() {
  // Each row patches one place. Regular chains are assumed contiguous, so start + k is the k-th
  // sector of a stream; a free marker met in a chain is reported as a sector past the end because
  // its value is out of range. Failures inside sub-storage trees carry the storage's path as a
  // prefix and fail only lookups through it.
  static const std::vector<Damage> rows = {
      // Header.
      {"short header", [](CfbImage& img) { img.bytes.resize(511); return "file of 511 bytes is too short for a compound file header"; }, Scope::kOpen},
      {"bad signature", [](CfbImage& img) { img.bytes[7] = 0; return "bad compound file signature"; }, Scope::kOpen},
      {"major version", [](CfbImage& img) { put_u16(img.bytes, cfb_header::kMajorVersion, 2); return "unsupported major version 2"; }, Scope::kOpen},
      {"sector shift", [](CfbImage& img) { put_u16(img.bytes, cfb_header::kSectorShift, 10); return "unsupported sector shift 10"; }, Scope::kOpen},
      {"4096-byte sectors leave the fat past the end",
       [](CfbImage& img) { put_u16(img.bytes, cfb_header::kSectorShift, 12); return "fat sector " + num(img.fat_sectors[0]) + " is past the end of the file"; }, Scope::kOpen},
      {"fat count", [](CfbImage& img) { put_u32(img.bytes, cfb_header::kFatSectorCount, 0xFFFFFFFF); return "fat sector count 4294967295 exceeds the file"; }, Scope::kOpen},
      {"difat count", [](CfbImage& img) { put_u32(img.bytes, cfb_header::kDifatSectorCount, 1000000); return "difat sector count 1000000 exceeds the file"; }, Scope::kOpen},
      {"mini fat count", [](CfbImage& img) { put_u32(img.bytes, cfb_header::kMiniFatSectorCount, 0x80000000); return "mini fat sector count 2147483648 exceeds the file"; }, Scope::kOpen},
      {"directory count", [](CfbImage& img) { put_u32(img.bytes, cfb_header::kDirSectorCount, 99999); return "directory sector count 99999 exceeds the file"; }, Scope::kOpen},
      // DIFAT and FAT.
      {"fat sector past the end", [](CfbImage& img) { put_u32(img.bytes, cfb_header::kDifat, 100000); return "fat sector 100000 is past the end of the file"; }, Scope::kOpen},
      {"difat sector past the end",
       [](CfbImage& img) { put_u32(img.bytes, cfb_header::kFirstDifatSector, 70000); return "difat sector 70000 is past the end of the file"; }, Scope::kOpen, "", true},
      {"difat chain loops",
       [](CfbImage& img) {
         // The second DIFAT sector lists nothing and links back to the first.
         std::size_t second = img.sector_offset(img.difat_sectors[1]);
         // A 512-byte version 3 sector holds 127 FAT sector slots of 4 bytes (508 bytes) followed
         // by the link to the next DIFAT sector.
         for (std::size_t k = 0; k < 127; ++k) put_u32(img.bytes, second + 4 * k, kCfbFreeSector);
         // Linking back to the first DIFAT sector makes the walk return to it, so the loop is
         // reported at that sector.
         put_u32(img.bytes, second + 508, img.difat_sectors[0]);
         return "difat chain loops at sector " + num(img.difat_sectors[0]);
       }, Scope::kOpen, "", true},
      // Directory.
      {"directory chain loops",
       [](CfbImage& img) { put_u32(img.bytes, img.fat_entry_offset(img.dir_sectors[2]), img.dir_sectors[1]); return "directory: sector chain loops at sector " + num(img.dir_sectors[1]); }, Scope::kOpen},
      {"directory chain past the end",
       [](CfbImage& img) { put_u32(img.bytes, img.fat_entry_offset(img.dir_sectors[0]), 5000); return "directory: sector 5000 is past the end of the file"; }, Scope::kOpen},
      {"directory in a fat sector",
       [](CfbImage& img) { put_u32(img.bytes, cfb_header::kFirstDirSector, img.fat_sectors[0]); return "directory: sector " + num(img.fat_sectors[0]) + " is already in use"; }, Scope::kOpen},
      {"no directory", [](CfbImage& img) { put_u32(img.bytes, cfb_header::kFirstDirSector, kCfbEndOfChain); return "directory is empty"; }, Scope::kOpen},
      {"root is not a root", [](CfbImage& img) { img.bytes[img.entry_offset(0) + cfb_entry::kType] = 1; return "directory entry 0 is not the root storage (type 1)"; }, Scope::kOpen},
      {"root child points at the root", [](CfbImage& img) { put_u32(img.bytes, field(img, "/", cfb_entry::kChild), 0); return "directory entry 0 is reached twice"; }, Scope::kOpen},
      {"sibling points at itself",
       [](CfbImage& img) { put_u32(img.bytes, field(img, "/FileHeader", cfb_entry::kLeft), entry_at(img, "/FileHeader")); return "directory entry 1 is reached twice"; }, Scope::kOpen},
      {"siblings form a cycle",
       [](CfbImage& img) {
         // R1 is a leaf of the root's tree; point it back at the top.
         std::uint32_t top = get_u32(img.bytes, field(img, "/", cfb_entry::kChild));
         // The walk reaches the top entry a second time through R1's right link, so the message
         // names the top entry.
         put_u32(img.bytes, field(img, "/R1", cfb_entry::kRight), top);
         return "directory entry " + num(top) + " is reached twice";
       }, Scope::kOpen},
      {"sibling past the directory", [](CfbImage& img) { put_u32(img.bytes, field(img, "/R1", cfb_entry::kLeft), 5000); return "directory entry 5000 is past the end of the directory"; }, Scope::kOpen},
      {"unused entry in the root tree",
       [](CfbImage& img) { img.bytes[field(img, "/FileHeader", cfb_entry::kType)] = 0; return "directory entry 1 has bad type 0"; }, Scope::kOpen},
      {"second root in the root tree",
       [](CfbImage& img) { img.bytes[field(img, "/FileHeader", cfb_entry::kType)] = 5; return "directory entry 1 has bad type 5"; }, Scope::kOpen},
      // Sub-storage trees: only lookups through them fail.
      {"storage tree points at itself",
       [](CfbImage& img) { put_u32(img.bytes, field(img, "/CAP/Data", cfb_entry::kRight), entry_at(img, "/CAP/Data")); return "/CAP: directory entry 7 is reached twice"; }, Scope::kStorage, "/CAP/Data"},
      {"storage tree reaches into the root tree",
       [](CfbImage& img) { put_u32(img.bytes, field(img, "/CAP", cfb_entry::kChild), entry_at(img, "/R1")); return "/CAP: directory entry 4 is reached twice"; }, Scope::kStorage, "/CAP/Other"},
      {"storage shares another storage's tree",
       [](CfbImage& img) {
         // R1's tree is walked before CAP's (listing order), so CAP loses.
         put_u32(img.bytes, field(img, "/CAP", cfb_entry::kChild), entry_at(img, "/R1/Data"));
         // The message carries the /CAP prefix because the failure is charged to the storage whose
         // walk meets entry 9 again; /R1 keeps its tree.
         return "/CAP: directory entry 9 is reached twice";
       }, Scope::kStorage, "/CAP/Data"},
      // Regular stream chains.
      {"chain loops",
       [](CfbImage& img) {
         // Contiguous layout: sectors s to s + 19 in order.
         std::uint32_t s = img.start_of("/RES/Data");
         // Sending the fifth sector back to the second gives s, s+1, s+2, s+3, s+4, s+1; with s =
         // 10 the chain is 10, 11, 12, 13, 14, 11, so the loop is reported at 11.
         put_u32(img.bytes, img.fat_entry_offset(s + 4), s + 1);
         return "sector chain loops at sector " + num(s + 1);
       }, Scope::kStream, "/RES/Data"},
      {"chain points past the end", [](CfbImage& img) { put_u32(img.bytes, img.fat_entry_offset(img.start_of("/RES/Data") + 3), 100000); return "sector 100000 is past the end of the file"; }, Scope::kStream, "/RES/Data"},
      {"chain hits a free marker", [](CfbImage& img) { put_u32(img.bytes, img.fat_entry_offset(img.start_of("/RES/Data")), kCfbFreeSector); return "sector 4294967295 is past the end of the file"; }, Scope::kStream, "/RES/Data"},
      {"chain ends early", [](CfbImage& img) { put_u32(img.bytes, img.fat_entry_offset(img.start_of("/RES/Data") + 2), kCfbEndOfChain); return "stream size 10000 exceeds its sector chain"; }, Scope::kStream, "/RES/Data"},
      {"size beyond the chain", [](CfbImage& img) { put_u32(img.bytes, field(img, "/RES/Data", cfb_entry::kSize), 12000); return "stream size 12000 exceeds its sector chain"; }, Scope::kStream, "/RES/Data"},
      {"size beyond the file", [](CfbImage& img) { put_u32(img.bytes, field(img, "/RES/Data", cfb_entry::kSize), 0xFFFFFFFF); return "stream size 4294967295 exceeds the file"; }, Scope::kStream, "/RES/Data"},
      {"chain shares a sector with an earlier stream",
       [](CfbImage& img) { put_u32(img.bytes, field(img, "/CAP/Other", cfb_entry::kStart), img.start_of("/RES/Data") + 12); return "sector " + num(img.start_of("/RES/Data") + 12) + " is already in use"; }, Scope::kStream, "/CAP/Other"},
      {"chain runs into the directory",
       [](CfbImage& img) { put_u32(img.bytes, img.fat_entry_offset(img.start_of("/CAP/Other")), img.dir_sectors[0]); return "sector " + num(img.dir_sectors[0]) + " is already in use"; }, Scope::kStream, "/CAP/Other"},
      {"sector without a fat entry",
       [](CfbImage& img) { put_u32(img.bytes, cfb_header::kFatSectorCount, 0); return "directory: sector " + num(img.dir_sectors[0]) + " has no fat entry"; }, Scope::kOpen},
      // Mini stream chains.
      {"mini chain loops",
       [](CfbImage& img) { std::uint32_t m = img.start_of("/CAP/Data"); put_u32(img.bytes, img.mini_fat_entry_offset(m), m); return "mini sector chain loops at mini sector " + num(m); }, Scope::kStream, "/CAP/Data"},
      {"mini chain past the mini stream", [](CfbImage& img) { put_u32(img.bytes, img.mini_fat_entry_offset(img.start_of("/FileHeader") + 5), 5000); return "mini sector 5000 is past the end of the mini stream"; }, Scope::kStream, "/FileHeader"},
      {"mini chain ends early", [](CfbImage& img) { put_u32(img.bytes, img.mini_fat_entry_offset(img.start_of("/FileHeader") + 5), kCfbEndOfChain); return "stream size 700 exceeds its mini sector chain"; }, Scope::kStream, "/FileHeader"},
      {"mini sector shared",
       [](CfbImage& img) { put_u32(img.bytes, field(img, "/\x01Hidden", cfb_entry::kStart), img.start_of("/FileHeader") + 3); return "mini sector " + num(img.start_of("/FileHeader") + 3) + " is already in use"; }, Scope::kStream, "/\x01Hidden"},
      {"mini sector without a mini fat entry",
       [](CfbImage& img) { put_u32(img.bytes, cfb_header::kMiniFatSectorCount, 0); return "mini sector " + num(img.start_of("/FileHeader")) + " has no mini fat entry"; }, Scope::kMini, "/FileHeader"},
      {"mini fat chain broken",
       [](CfbImage& img) { put_u32(img.bytes, cfb_header::kFirstMiniFatSector, 77777); return "mini fat: sector 77777 is past the end of the file"; }, Scope::kMini, "/CAP/Data"},
      {"mini stream larger than the file",
       [](CfbImage& img) { put_u32(img.bytes, field(img, "/", cfb_entry::kSize), 0xFFFFFFFF); return "mini stream: stream size 4294967295 exceeds the file"; }, Scope::kMini, "/FileHeader"},
      {"mini stream chain loops",
       [](CfbImage& img) { std::uint32_t s = img.mini_stream_sectors[0]; put_u32(img.bytes, img.fat_entry_offset(s), s); return "mini stream: sector chain loops at sector " + num(s); }, Scope::kMini, "/\x01Hidden"},
  };
  // Static like sample_streams(), so the rows are built once for every test.
  return rows;
}

TEST(CfbDamage, EachCorruptionGivesItsError) {
  for (const Damage& d : damages()) {
    SCOPED_TRACE(d.label);
    // 300u gives the DIFAT-chained image of the round trip cases.
    CfbImage img = build_cfb(sample_library(), {3, d.difat_chain ? 300u : 0u});
    // The patch must run before open, and the expected message is only known once it has run.
    std::string expected = d.patch(img);
    auto f = cfb::open(img.bytes);
    if (d.scope == Scope::kOpen) {
      ASSERT_FALSE(f);
      EXPECT_EQ(f.error().message(), expected);
      continue;
    }
    // Every non-open scope must leave the root listing intact.
    ASSERT_TRUE(f) << f.error().message();
    EXPECT_EQ(listing(*f).size(), 5u);
    EXPECT_EQ(read_path(*f, d.path), "error: " + expected);
    // The damage stays within its scope.
    const std::string storage = d.path.substr(0, d.path.rfind('/') + 1);
    for (const auto& [path, content] : sample_streams()) {
      bool affected = path == d.path ||
                      (d.scope == Scope::kStorage && path.rfind(storage, 0) == 0) ||
                      (d.scope == Scope::kMini && !content.empty() && content.size() < 4096);
      if (!affected) {
        EXPECT_EQ(read_path(*f, path), content) << path;
      }
    }
  }
}

// A stream handle that did not come from open_stream is checked too.
TEST(CfbDamage, ReadRejectsForeignHandles) {
  CfbImage img = build_cfb(sample_library());
  auto f = cfb::open(img.bytes);
  ASSERT_TRUE(f);
  // The sample has ten directory entries (0 to 9), so id 100 is past the directory.
  auto r = cfb::read_stream(*f, cfb::Stream{100});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "directory entry 100 is past the end of the directory");
  // Entry 3 is the /CAP storage, so reading it as a stream is refused.
  r = cfb::read_stream(*f, cfb::Stream{3});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "directory entry 3 is not a listed stream");
  // A default-constructed File has nothing to list or open.
  EXPECT_TRUE(cfb::root_children(cfb::File{}).empty());
  EXPECT_FALSE(cfb::open_stream(cfb::File{}, "/RES/Data"));
}

// --- Totality --------------------------------------------------------------

// Opens, lists and reads everything the image's paths name; returns the
// number of stream bytes read.
std::size_t read_everything(std::span<const std::uint8_t> bytes, const CfbImage& img) {
  // Failing to open counts as reading nothing; only the total matters to the callers.
  auto f = cfb::open(bytes);
  if (!f) return 0;
  std::size_t total = 0;
  (void)cfb::root_children(*f);
  // Paths recorded by the writer for the undamaged image are tried even when the damaged one no
  // longer holds them.
  for (const std::string& path : img.paths) {
    auto s = cfb::open_stream(*f, path);
    if (!s) continue;
    auto d = cfb::read_stream(*f, *s);
    if (d) total += d->size();
  }
  return total;
}

TEST(CfbTotal, EveryPrefixFailsCleanlyOrOpens) {
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    CfbImage img = build_cfb(sample_library(), {version, 0});
    std::size_t opened = 0;
    // `padded` holds the prefix followed by 0xFF up to the full length, as
    // small libraries are before they are opened.
    std::vector<std::uint8_t> padded(img.bytes.size(), 0xFF);
    for (std::size_t n = 0; n <= img.bytes.size(); ++n) {
      // Each step copies one more real byte into the padded image, so both images hold the same
      // prefix of length n.
      if (n > 0) padded[n - 1] = img.bytes[n - 1];
      std::span<const std::uint8_t> prefix(img.bytes.data(), n);
      // The prefix span shares storage with img.bytes; only its length varies.
      if (cfb::open(prefix)) ++opened;
      // Whatever is read from a prefix can never exceed its n bytes.
      ASSERT_LE(read_everything(prefix, img), n);
      ASSERT_LE(read_everything(padded, img), padded.size());
    }
    // The FAT sector comes last, so only the whole file opens.
    EXPECT_EQ(opened, 1u);
  }
}

TEST(CfbTotal, RandomDamageNeverReadsMoreThanTheFile) {
  CfbImage img = build_cfb(sample_library());
  // Fixed seed, so a failing round can be reproduced from its number alone.
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The high 31 bits of the 64-bit state.
    return static_cast<std::uint32_t>(state >> 33);
  };
  // Structures only: header, FAT, mini FAT and directory sectors.
  std::vector<std::size_t> spots;
  // The first 512 bytes are the header, which the version 3 default image occupies as its first
  // block.
  for (std::size_t i = 0; i < 512; ++i) spots.push_back(i);
  for (const auto* list : {&img.fat_sectors, &img.mini_fat_sectors, &img.dir_sectors})
    for (std::uint32_t s : *list)
      for (std::size_t i = 0; i < img.sector_size; ++i) spots.push_back(img.sector_offset(s) + i);
  const std::uint8_t values[] = {0x00, 0x01, 0x02, 0x05, 0x07, 0xFE, 0xFF};
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = img.bytes;
    // Each round changes between 1 and 6 bytes of a fresh copy.
    for (std::uint32_t k = 0, n = 1 + next() % 6; k < n; ++k) {
      std::size_t at = spots[next() % spots.size()];
      // Half of the writes take a value from the fixed list, the other half a random byte.
      bytes[at] = next() % 2 ? values[next() % sizeof values] : static_cast<std::uint8_t>(next());
    }
    // Whatever the damage, the sum of bytes read from every stream stays within the file's size.
    ASSERT_LE(read_everything(bytes, img), bytes.size()) << "round " << round;
  }
}

// The largest size of benchmarks/floods_bench.cpp, which measures the time
// against size; here it is read whole within the test's time limit.
TEST(CfbTotal, ThousandsOfStoragesSharingOneChainOrTree) {
  const int n = 3000;
  // A 256 KiB chain for /Big, which the storages' streams are made to share, together with
  // directory trees shared between storages.
  CfbImage img = cfb_shared_chains(n, pattern(256 * 1024, 9));
  // Taken from the undamaged layout before opening, for the expected messages below.
  const std::uint32_t big_start = img.start_of("/Big");
  const std::uint32_t shared_tree = get_u32(img.bytes, field(img, "/P0", cfb_entry::kChild));
  auto f = cfb::open(img.bytes);
  ASSERT_TRUE(f) << f.error().message();
  // n storages plus /Big.
  EXPECT_EQ(listing(*f).size(), static_cast<std::size_t>(n + 1));
  std::size_t total = 0, readable = 0;
  for (int i = 0; i < n; ++i) {
    for (const char* leaf : {"/Data", "/More"}) {
      auto s = cfb::open_stream(*f, "/P" + num(static_cast<std::uint64_t>(i)) + leaf);
      // Streams whose lookup fails are skipped; any stream that opens must read.
      if (!s) continue;
      auto d = cfb::read_stream(*f, *s);
      ASSERT_TRUE(d);
      total += d->size();
      ++readable;
    }
  }
  EXPECT_EQ(read_path(*f, "/Big"), pattern(256 * 1024, 9));
  // The big chain belongs to /Big alone; only the empty More streams of the
  // storages that kept their own tree are left.
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(readable, static_cast<std::size_t>(n / 2));
  // A stream whose start is inside /Big's chain is refused, since the sector is already in use.
  EXPECT_EQ(read_path(*f, "/P2/Data"), "error: sector " + num(big_start) + " is already in use");
  // Lookup through a storage whose tree was already walked by another storage fails with the
  // storage's path as prefix.
  EXPECT_EQ(read_path(*f, "/P1/More"),
            "error: /P1: directory entry " + num(shared_tree) + " is reached twice");
}

}  // namespace
