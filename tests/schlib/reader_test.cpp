// Reading whole libraries: compound-file fixtures built in memory, the
// choice of the component, and the reader's errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "altium_schlib.h"
#include "pinmorph/altium/container.h"
#include "pinmorph/cfb.h"
#include "records.h"
#include "support/cfb_writer.h"

namespace altium_schlib {
namespace {

using nlohmann::json;
using schlib_test::Bytes;
using schlib_test::concat;
using schlib_test::pin_record;
using schlib_test::text_record;
using testsupport::build_cfb;
using testsupport::cfb_storage;
using testsupport::cfb_stream;
using testsupport::CfbNode;

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A component storage whose Data stream holds a header and one pin named
// after the component, so the tests can tell which component was read.
CfbNode component(const std::string& name) {
  // Each component's header claims PartCount=2 and its single pin has conglomerate 0, length 10, x
  // -20 and y 30, so ReadsTheWholeComponent can compare the whole document against these numbers.
  return cfb_storage(name, {cfb_stream("Data", str(concat({
                                                   text_record("|RECORD=1|ComponentDescription=" +
                                                               name + "|PartCount=2|"),
                                                   pin_record(0, 10, -20, 30, "P_" + name, "1"),
                                               })))});
}

// The FileHeader stream is added after the given children. Being a stream and not a storage, it is
// never taken for a component, as NoComponentStorage's third root shows.
CfbNode library(std::vector<CfbNode> children) {
  children.push_back(cfb_stream("FileHeader", "|HEADER=Protel for Windows - Schematic Library|"));
  return cfb_storage("Root Entry", std::move(children));
}

pinmorph::Result<json> parse(const std::vector<std::uint8_t>& bytes) {
  return parse_altium_schlib_bytes(bytes);
}

// Expects a failure. On an unexpected success it prints the decoded document and returns an empty
// string, so the caller's message comparison fails as well.
std::string error_of(const std::vector<std::uint8_t>& bytes) {
  pinmorph::Result<json> doc = parse(bytes);
  EXPECT_FALSE(doc.ok()) << (doc ? doc->dump() : "");
  return doc ? "" : doc.error().alternate();
}

// The dump lists keys in sorted order. module_name comes from the storage name and description
// from ComponentDescription. body is null because the stream holds no rectangle record.
TEST(ParseSchLib, ReadsTheWholeComponent) {
  auto img = build_cfb(library({component("RES")}));
  pinmorph::Result<json> doc = parse(img.bytes);
  ASSERT_TRUE(doc) << doc.error().alternate();
  EXPECT_EQ(doc->dump(),
            R"({"_source":"altium_schlib","body":null,"description":"RES","module_name":"RES",)"
            R"("part_count":2,"pin_count":1,"pins":[{"conglomerate":0,"length":10,)"
            R"("name":"P_RES","number":"1","rotation":0,"x":-20,"y":30}]})");
}

// The cases pin down which component is chosen: names of equal length compare case-insensitively
// (CAP before RES, A9 before b2), and a shorter name comes before a longer one (R1 before CAP).
// Bookkeeping storages, names starting with \x01 and plain streams are all passed over, even when
// a component with a long name is then the only one left.
TEST(ParseSchLib, FirstComponentInListingOrder) {
  struct Case {
    const char* label;
    CfbNode root;
    const char* want;
  } cases[] = {
      {"equal lengths: CAP before RES", library({component("RES"), component("CAP")}), "CAP"},
      {"shorter name first", library({component("CAP"), component("R1")}), "R1"},
      {"case-insensitive order", library({component("b2"), component("A9")}), "A9"},
      // A tree stored out of name order is walked as stored.
      {"tree as stored",
       cfb_storage("Root Entry", {component("ZZ"), component("AA")}, testsupport::cfb_right_chain(2)),
       "ZZ"},
      {"bookkeeping entries skipped",
       library({cfb_storage("Library", {cfb_stream("Data", str(pin_record(0, 0, 0, 0, "L", "")))}),
                cfb_storage("FileVersionInfo", {}), component("\x01X"),
                cfb_stream("A", str(pin_record(0, 0, 0, 0, "S", ""))), component("LONGNAME")}),
       "LONGNAME"},
      {"names only starting like bookkeeping entries",
       library({component("LibraryX"), component("FileVersionInfo2")}), "LibraryX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    pinmorph::Result<json> doc = parse(build_cfb(c.root).bytes);
    ASSERT_TRUE(doc) << doc.error().alternate();
    // The first pin's name is checked too, which confirms that the pins came from the same storage
    // that named the module.
    EXPECT_EQ((*doc)["module_name"], c.want);
    EXPECT_EQ((*doc)["pins"][0]["name"], std::string("P_") + c.want);
  }
}

// A UTF-8 storage name survives the trip through the compound file's directory and comes back byte
// for byte as module_name.
TEST(ParseSchLib, NonAsciiStorageName) {
  auto img = build_cfb(library({component("\xD0\x9C\xD0\xA1")}));  // "МС"
  pinmorph::Result<json> doc = parse(img.bytes);
  ASSERT_TRUE(doc) << doc.error().alternate();
  EXPECT_EQ((*doc)["module_name"], "\xD0\x9C\xD0\xA1");
}

TEST(ParseSchLib, NoComponentStorage) {
  // The roots are: an empty root, only bookkeeping storages, only streams, and only a
  // \x01-prefixed storage. Each of them leaves no candidate and gives the same message.
  const CfbNode roots[] = {
      cfb_storage("Root Entry", {}),
      cfb_storage("Root Entry", {cfb_storage("Library", {}), cfb_storage("FileVersionInfo", {})}),
      cfb_storage("Root Entry", {cfb_stream("FileHeader", "x"), cfb_stream("RES", "y")}),
      cfb_storage("Root Entry", {component("\x01Hidden")}),
  };
  for (const auto& root : roots) {
    SCOPED_TRACE(root.children.size());
    EXPECT_EQ(error_of(build_cfb(root).bytes), "no component storages found in SchLib");
  }
}

// A storage whose Data stream yields no pin produces an error naming that storage. The cases cover
// an empty stream, fewer bytes than a 4-byte record header, text records only, a zero-length first
// record that ends the walk before the pin, and a length of 65535 with one byte behind it.
TEST(ParseSchLib, ComponentWithoutPins) {
  struct Case {
    const char* label;
    std::string data;
  } cases[] = {
      {"empty stream", ""},
      {"three bytes", std::string("\x05\x00\x00", 3)},
      {"text records only", str(text_record("|RECORD=1|PartCount=2|"))},
      {"empty first record", str(concat({{0, 0, 0, 0}, pin_record(0, 0, 0, 0, "A", "1")}))},
      {"length past the end", str(concat({{0xFF, 0xFF, 0, 0, 0x02}}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto img = build_cfb(library({cfb_storage("R1", {cfb_stream("Data", c.data)})}));
    EXPECT_EQ(error_of(img.bytes), "no pins parsed from component R1");
  }
}

// The compound-file reader's own message, for the same bytes, to compare
// with what the reader wraps around it.
std::string cfb_open_stream_error(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  std::vector<std::uint8_t> padded;
  auto file = pinmorph::altium::open_container(bytes, padded);
  if (!file) return "container: " + file.error().alternate();
  auto stream = pinmorph::cfb::open_stream(*file, path);
  return stream ? "opened" : stream.error().alternate();
}

TEST(ParseSchLib, DataStreamCannotBeOpened) {
  struct Case {
    const char* label;
    CfbNode root;
  } cases[] = {
      {"missing", library({cfb_storage("R1", {cfb_stream("Other", "x")})})},
      {"empty storage", library({cfb_storage("R1", {})})},
      {"Data is a storage", library({cfb_storage("R1", {cfb_storage("Data", {})})})},
      {"lower-case data", library({cfb_storage("R1", {cfb_stream("data", "x")})})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto img = build_cfb(c.root);
    // The two asserts below make sure the container opens and only the stream lookup fails, so the
    // final comparison checks just the prefix the reader adds.
    const std::string inner = cfb_open_stream_error(img.bytes, "/R1/Data");
    ASSERT_NE(inner, "opened");
    ASSERT_FALSE(inner.starts_with("container: ")) << inner;
    EXPECT_EQ(error_of(img.bytes), "open /R1/Data: " + inner);
  }
}

TEST(ParseSchLib, FirstComponentDecidesEvenWhenBroken) {
  // The first storage has no Data stream; the reader does not fall back to
  // the next component.
  auto img = build_cfb(library({cfb_storage("A", {}), component("BB")}));
  EXPECT_TRUE(error_of(img.bytes).starts_with("open /A/Data: "));
  // An empty Data stream in A also ends the search: the error names A, and BB's valid pin is never
  // read.
  img = build_cfb(library({cfb_storage("A", {cfb_stream("Data", "")}), component("BB")}));
  EXPECT_EQ(error_of(img.bytes), "no pins parsed from component A");
}

TEST(ParseSchLib, NotACompoundDocument) {
  // An empty input, a signature cut one byte short, a full-length signature with a wrong last
  // byte, and XML text all fail the signature check with the same message.
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {},
      {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A},  // 7 bytes of the signature
      {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE0},
      {'<', '?', 'x', 'm', 'l', ' ', 'v', 'e', 'r', 's', 'i', 'o', 'n', '>', '<', 'e', 'a', 'g', 'l', 'e'},
  };
  for (const auto& bytes : inputs) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(error_of(bytes), "not an OLE2 compound document (bad magic)");
  }
}

TEST(ParseSchLib, UnreadableCompoundDocument) {
  // The signature alone, then a header that is not one.
  std::vector<std::uint8_t> bytes = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Zero-padding to 512 bytes gives a full-size header, so the signature passes and the failure
  // comes from reading the header. That yields "open OLE2: " followed by a non-empty detail.
  bytes.resize(512, 0);
  const std::string got = error_of(bytes);
  EXPECT_TRUE(got.starts_with("open OLE2: ")) << got;
  EXPECT_GT(got.size(), std::string("open OLE2: ").size());
}

TEST(ParseSchLib, LargeLibraryReadInPlace) {
  // A library over 1 MiB is opened without the padded copy; a large Data
  // stream lives in regular sectors.
  const Bytes filler = text_record("|RECORD=41|Text=" + std::string(200, 'x') + "|");
  const Bytes last = pin_record(1, 2, 3, 4, "LAST", "99");
  Bytes data;
  while (data.size() < (1u << 20) + 1000) data.insert(data.end(), filler.begin(), filler.end());
  data.insert(data.end(), last.begin(), last.end());
  auto img = build_cfb(library({cfb_storage("BIG", {cfb_stream("Data", str(data))})}));
  ASSERT_GE(img.bytes.size(), std::size_t{1} << 20);
  pinmorph::Result<json> doc = parse(img.bytes);
  ASSERT_TRUE(doc) << doc.error().alternate();
  EXPECT_EQ((*doc)["pins"][0]["name"], "LAST");
  // The RECORD=41 fillers add no pins, so the count stays at one.
  EXPECT_EQ((*doc)["pin_count"], 1u);
}

// Damaged files give a document or one of the reader's errors; nothing
// crashes or reads out of bounds (the sanitizer build checks that).
TEST(ParseSchLib, TruncatedAndCorruptedFilesAreHandled) {
  // Three components give the file several storages and directory entries for the damage to land
  // in.
  auto img = build_cfb(library({component("RES"), component("CAP"), component("R1")}));
  // Every kind of message the reader produced in the tests above. Any other message counts as a
  // failure.
  const std::vector<std::string> prefixes = {
      "not an OLE2 compound document (bad magic)", "open OLE2: ", "open /",
      "no component storages found in SchLib", "no pins parsed from component "};
  std::size_t read = 0, failed = 0;
  auto check = [&](const std::vector<std::uint8_t>& bytes) {
    pinmorph::Result<json> doc = parse(bytes);
    if (doc) {
      ++read;
      // The reader refuses a component without pins, so any document it does return must hold at
      // least one.
      EXPECT_GE((*doc)["pin_count"].get<std::uint64_t>(), 1u);
      return;
    }
    ++failed;
    const std::string msg = doc.error().alternate();
    bool known = false;
    for (const auto& p : prefixes) known = known || msg.starts_with(p);
    EXPECT_TRUE(known) << msg;
  };
  // Truncations every 61 bytes, from the empty file up to one byte short of the whole.
  for (std::size_t n = 0; n < img.bytes.size(); n += 61) {
    SCOPED_TRACE("prefix " + std::to_string(n));
    check(std::vector<std::uint8_t>(img.bytes.begin(), img.bytes.begin() + n));
  }
  for (std::size_t pos = 0; pos < img.bytes.size(); pos += 7) {
    SCOPED_TRACE("byte " + std::to_string(pos));
    auto bytes = img.bytes;
    // XOR with 0xFF inverts every bit, so the chosen byte always changes, whatever its value.
    bytes[pos] ^= 0xFF;
    check(bytes);
  }
  // Both outcomes occur: damage in unused bytes leaves the file readable.
  EXPECT_GT(read, 0u);
  EXPECT_GT(failed, 0u);
}

class ParseSchLibPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent runs of the test binary from sharing a
    // directory. TearDown removes the directory and everything in it.
    dir_ = std::filesystem::temp_directory_path() /
           ("schlib_path_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ParseSchLibPath, ReadsFileOrReportsSystemError) {
  const std::string file = (dir_ / "lib.SchLib").string();
  {
    auto img = build_cfb(library({component("RES")}));
    // The ofstream is a temporary, closed at the end of this statement, so the file is complete
    // before it is parsed.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(img.bytes.data()),
               static_cast<std::streamsize>(img.bytes.size()));
  }
  pinmorph::Result<json> doc = parse_altium_schlib_path(file);
  ASSERT_TRUE(doc) << doc.error().alternate();
  EXPECT_EQ((*doc)["module_name"], "RES");

  const std::string missing = (dir_ / "missing.SchLib").string();
  doc = parse_altium_schlib_path(missing);
  ASSERT_FALSE(doc);
  // The message carries the path, the operating system's text and its error number, all in one
  // string.
  EXPECT_EQ(doc.error().alternate(),
            "read .SchLib " + missing + ": No such file or directory (os error 2)");
  // One message, so that a caller showing only the outermost one shows all.
  EXPECT_EQ(doc.error().chain().size(), 1u);

  // Passing the directory itself reaches the read step and fails there with the "is a directory"
  // error.
  doc = parse_altium_schlib_path(dir_.string());
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().alternate(),
            "read .SchLib " + dir_.string() + ": Is a directory (os error 21)");

  // The path contains the byte 0xFF, which is not valid UTF-8. The message shows it as the
  // replacement character, while the lookup still fails with "not found".
  const std::string bad_utf8 = (dir_ / "x\xFF.SchLib").string();
  doc = parse_altium_schlib_path(bad_utf8);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().alternate(), "read .SchLib " + dir_.string() +
                                         "/x\xEF\xBF\xBD.SchLib: No such file or directory (os "
                                         "error 2)");
}

}  // namespace
}  // namespace altium_schlib
