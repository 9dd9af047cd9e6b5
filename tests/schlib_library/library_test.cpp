// Whole libraries: one symbol per component storage, named by the
// component's library reference; components that cannot be read become
// failures and the rest still converts.
#include <gtest/gtest.h>

#include "altium_schlib_library.h"
#include "fixtures.h"

namespace schlib_library_test {
namespace {

using testsupport::cfb_storage;
using testsupport::cfb_stream;

// part builds one component's Data stream: a component record (RECORD=1) with the given library
// reference and PartCount=2, then a single binary pin with that name and designator 1. Each
// component built this way adds exactly one component and one pin to the source counts.
Bytes part(const std::string& libref, const std::string& pin) {
  return concat({text("|RECORD=1|LibReference=" + libref + "|PartCount=2|"),
                 binary_pin({.name = pin, .designator = "1"})});
}

// Collects each symbol's source_name in the library's own order, so a single comparison checks
// both the naming and the ordering.
std::vector<std::string> names(const parts::Library& lib) {
  std::vector<std::string> out;
  for (const parts::Symbol& s : lib.symbols) out.push_back(s.source_name);
  return out;
}

// The four storages cover a reference longer than the storage name (it contains a quote the
// storage name lacks), a component with no LibReference, and two storages whose references are
// both R1.
TEST(Library, SymbolsAreNamedByTheirLibraryReference) {
  // Storage names are cut at 31 characters and may be altered.
  parts::Library lib = read(library({
      component("CONN 14PIN 0.1_ FEMALE 2-ROW SM", part("CONN 14PIN 0.1\" FEMALE 2-ROW SMT", "A")),
      component("R1", part("R1", "B")),
      component("NOREF", concat({text("|RECORD=1|PartCount=2|"), binary_pin({})})),
      component("Twin", part("R1", "C")),
  }));
  EXPECT_EQ(lib.format, "Altium SchLib");
  // In storage order: shorter names first. Equal names are the output
  // naming's business.
  EXPECT_EQ(names(lib), (std::vector<std::string>{"R1", "R1", "NOREF",
                                                  "CONN 14PIN 0.1\" FEMALE 2-ROW SMT"}));
  // A missing library reference is only a note on the symbol. It never makes the component a
  // failure.
  EXPECT_TRUE(lib.failures.empty());
  // symbols[2] is NOREF, the third entry in the storage order checked above. Its symbol name falls
  // back to the storage name, and this note records that.
  EXPECT_EQ(notes(lib.symbols[2]), std::vector<std::string>{
                                       "~ component: it has no library reference; named after "
                                       "its storage"});
  // source_items adds up items across all symbols. Four components built with part or an
  // equivalent record each carry one pin, so the result is 4 components and 4 pins.
  EXPECT_EQ(lib.source_items, (std::map<std::string, std::size_t>{{"component", 4}, {"pin", 4}}));
}

// Each storage tests a different failure. GOOD converts. NODATA has no Data stream. NOHEADER has
// records but no RECORD=1. EMPTY has an empty Data stream. BIG's 5000-character parameter pushes
// its Data stream past the compound-file mini-stream cutoff. FileHeader names GHOST, which has no
// storage.
TEST(Library, ComponentsThatCannotBeReadFailAlone) {
  auto img = testsupport::build_cfb(cfb_storage(
      "Root Entry",
      {
          component("GOOD", part("GOOD", "A")),
          cfb_storage("NODATA", {cfb_stream("Other", "x")}),
          component("NOHEADER", concat({binary_pin({}), text("|RECORD=13|OwnerPartId=1")})),
          component("EMPTY", {}),
          component("BIG", concat({text("|RECORD=1|LibReference=BIG|"),
                                   text("|RECORD=41|Name=Pad|Text=" + std::string(5000, 'x'))})),
          cfb_stream("FileHeader", str(text("|HEADER=x|CompCount=6|LibRef0=GOOD|LibRef1=GHOST|"))),
      }));
  // Break the sector chain of BIG's Data stream (the only stream in regular
  // sectors) by pointing it at a sector past the end.
  testsupport::put_u32(img.bytes, img.fat_entry_offset(img.start_of("/BIG/Data")), 100000);
  // The same whether the components are read on one thread or several.
  for (unsigned workers : {1u, 4u}) {
    // Tags any failing expectation with the worker count, so a mismatch shows which of the two
    // runs produced it.
    SCOPED_TRACE(std::to_string(workers) + " workers");
    // The Result is ok even though four of the five components fail. Per-component problems go
    // into lib->failures instead of failing the whole read.
    pinmorph::Result<parts::Library> lib = altium_schlib::read_schlib_library(img.bytes, workers);
    // alternate() is the error text printed if the read unexpectedly fails.
    ASSERT_TRUE(lib.ok()) << lib.error().alternate();
    EXPECT_EQ(names(*lib), std::vector<std::string>{"GOOD"});
    std::vector<std::string> failures;
    for (const parts::Failure& f : lib->failures)
      failures.push_back(f.kind + " " + f.source_name + ": " + f.reason);
    // The order is the same for 1 and 4 workers. It follows storage order, shorter names first:
    // BIG, EMPTY, NODATA, NOHEADER. So results cannot depend on which thread finishes first.
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[0],
              "symbol BIG: its Data stream does not read: sector 100000 is past the end of the file");
    // EMPTY's Data stream is empty, so it holds zero records and none of them is a component
    // record.
    EXPECT_EQ(failures[1], "symbol EMPTY: its Data stream holds no component record among 0 record(s)");
    EXPECT_EQ(failures[2], "symbol NODATA: its storage has no Data stream");
    // NOHEADER has two records, a binary pin and a RECORD=13 text record. Neither is RECORD=1, so
    // the component cannot be built.
    EXPECT_EQ(failures[3],
              "symbol NOHEADER: its Data stream holds no component record among 2 record(s)");
    // The header lists GOOD and GHOST. GOOD has a storage, so only GHOST is noted. The CompCount=6
    // figure is not checked against the storages here.
    ASSERT_EQ(lib->notes.size(), 1u);
    EXPECT_EQ(lib->notes[0].item, "component GHOST");
    EXPECT_EQ(lib->notes[0].reason, "the library's header lists it, but no storage holds it");
  }
}

// No FileHeader stream is built, so the library has no font table. The text's FontID=3 therefore
// cannot be looked up.
TEST(Library, MissingFileHeaderFallsBackToTheDefaultFont) {
  auto bytes = testsupport::build_cfb(cfb_storage(
      "Root Entry", {component("P", concat({text("|RECORD=1|LibReference=P|"),
                                            text("|RECORD=4|OwnerPartId=1|FontID=3|Text=t")}))}));
  parts::Library lib = read(bytes.bytes);
  ASSERT_EQ(lib.notes.size(), 1u);
  EXPECT_EQ(lib.notes[0].item, "FileHeader");
  EXPECT_EQ(lib.notes[0].reason, "missing; texts take the default font");
  // With no font table, the text takes the default size of 1.4732 mm. It sits at (0,0) because its
  // record gives no location.
  EXPECT_EQ(show(lib.symbols.at(0).texts.at(0)), "text 't' at (0,0) size1.4732 rot0 left/bottom u1/1");
}

// The bytes look like a library header but lack the compound-document signature, so the whole read
// fails instead of producing an empty library.
TEST(Library, NotACompoundFile) {
  const std::string junk = "|HEADER=Protel for Windows - Schematic Library Editor|";
  // No worker count is passed here, so the reader's default applies.
  pinmorph::Result<parts::Library> lib = altium_schlib::read_schlib_library(
      std::span(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()));
  ASSERT_FALSE(lib.ok());
  EXPECT_EQ(lib.error().alternate(), "not an OLE2 compound document (bad magic)");
}

// Each case is a newline-separated list of implementation records (RECORD=45), appended after a
// RECORD=44 record. The link is shown as library:name. The library comes from the file stem of
// ModelDatafile0, e.g. C:\libs\v1.0\Std.PcbLib gives Std. ModelDatafileEntity0 can supply the name
// when ModelName is absent.
TEST(Library, FootprintLinkFromTheCurrentPcbImplementation) {
  struct Case {
    const char* records;
    const char* want;  // "library:name"
    std::size_t notes;
  } cases[] = {
      {"", ":", 0},
      {"|RECORD=45|OwnerIndex=1|ModelName=SOIC8|ModelType=PCBLIB|IsCurrent=T", ":SOIC8", 0},
      {"|RECORD=45|OwnerIndex=1|ModelDatafileEntity0=SOT23|ModelType=PCBLib|"
       "ModelDatafile0=C:\\libs\\v1.0\\Std.PcbLib",
       "Std:SOT23", 0},
      // The current one wins; the others are noted.
      {"|RECORD=45|OwnerIndex=1|ModelName=A|ModelType=PCBLIB\n"
       "|RECORD=45|OwnerIndex=1|ModelName=B|ModelType=PCBLIB|IsCurrent=T\n"
       "|RECORD=45|OwnerIndex=1|ModelName=Sim|ModelType=SIM",
       ":B", 2},
  };
  for (const auto& c : cases) {
    // Every case starts with RECORD=44. The empty case therefore has no implementations, and its
    // link comes out as ":" with no notes.
    Bytes records = text("|RECORD=44");
    std::string all = c.records;
    // Splits the case on '\n'. A last segment with no newline ends at all.size(). Then start = end
    // + 1 passes the end and stops the loop.
    for (std::size_t start = 0; start < all.size();) {
      std::size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      Bytes r = text(all.substr(start, end - start));
      records.insert(records.end(), r.begin(), r.end());
      start = end + 1;
    }
    parts::Symbol s = symbol_of(records);
    EXPECT_EQ(s.footprint.library + ":" + s.footprint.name, c.want) << c.records;
    EXPECT_FALSE(s.footprint.internal);
    // In the last case, B is current. The non-current PCB model A and the SIM model each add a
    // note, giving 2.
    EXPECT_EQ(s.log.notes.size(), c.notes) << testing::PrintToString(notes(s));
  }
}

// Every PCB implementation beside the linked one stays as another footprint
// the part may take; models of other kinds do not.
TEST(Library, OtherPcbImplementationsAreKept) {
  // Four implementations follow RECORD=44: two PCB models without IsCurrent, one SIM model, and
  // the current SO8W.
  Bytes records = text("|RECORD=44");
  for (const char* r :
       {"|RECORD=45|OwnerIndex=1|ModelName=SO8|ModelType=PCBLIB|ModelDatafile0=a\\Std.PcbLib",
        "|RECORD=45|OwnerIndex=1|ModelName=Sim|ModelType=SIM",
        "|RECORD=45|OwnerIndex=1|ModelName=SO8W|ModelType=PCBLIB|IsCurrent=T",
        "|RECORD=45|OwnerIndex=1|ModelName=DIP8|ModelType=PCBLIB"}) {
    Bytes one = text(r);
    records.insert(records.end(), one.begin(), one.end());
  }
  parts::Symbol s = symbol_of(records);
  // IsCurrent picks SO8W as the linked footprint, even though SO8 comes first.
  EXPECT_EQ(s.footprint.name, "SO8W");
  std::vector<std::string> others;
  for (const parts::FootprintLink& link : s.other_footprints)
    others.push_back(link.library + ":" + link.name);
  // The other PCB models keep their source order. Sim is dropped as a non-PCB model. SO8 takes its
  // library Std from its data file, while DIP8 has none.
  EXPECT_EQ(others, (std::vector<std::string>{"Std:SO8", ":DIP8"}));
}

}  // namespace
}  // namespace schlib_library_test
