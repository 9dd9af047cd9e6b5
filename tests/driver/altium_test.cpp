// Altium libraries through the dispatch and through the real program.
#include <gtest/gtest.h>

#include <filesystem>

#include "altium.h"
#include "altium_pcblib.h"
#include "altium_schlib.h"
#include "pinmorph/bytes.h"
#include "run_program.h"
#include "support/cfb_writer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::cfb_storage;
using testsupport::cfb_stream;
using testsupport::run_program;
using testsupport::TempDir;

// The separator that ok_line puts between the two formats and again between the input and its
// outputs, kept as raw UTF-8 bytes so the expected lines compare byte for byte with the program's
// stdout.
const std::string kArrow = "\xE2\x86\x92";

// Appends v low byte first, as two bytes; bits above 16 are dropped, so 0x1234 adds 0x34 then
// 0x12.
void put_u16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// Same little-endian order over four bytes: 100000 (0x000186A0) adds A0, 86, 01, 00.
void put_u32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A component Data stream: a header record and two pins.
std::string schlib_data() {
  std::string out;
  // Frames each record as a 16-bit body length, a 16-bit zero and then the body; the length covers
  // the trailing NUL of the header record, since that NUL is part of the body string.
  auto record = [&](const std::string& body) {
    put_u16(out, static_cast<unsigned>(body.size()));
    put_u16(out, 0);
    out += body;
  };
  record(std::string("|RECORD=1|ComponentDescription=Resistor|PartCount=2|") + '\0');
  // Two pins mirrored about the origin, at x = -30 and x = 30, named A and B and numbered 1 and 2.
  for (auto [x, name, number] : {std::tuple{-30, "A", "1"}, std::tuple{30, "B", "2"}}) {
    std::string pin = "\x02" + std::string(13, '\0');
    pin += '\0';  // conglomerate
    put_u16(pin, 10);
    // The signed x is cast and masked to 16 bits, so -30 is written as its two's complement 0xFFE2
    // (E2, FF).
    put_u16(pin, static_cast<unsigned>(x) & 0xFFFF);
    put_u16(pin, 10);
    pin += std::string(5, '\0');
    // Name and number each get a length byte of 1, which fits only because every name and number
    // here is a single character.
    pin += static_cast<char>(1) + std::string(name) + static_cast<char>(1) + number;
    record(pin);
  }
  return out;
}

// A footprint Data stream with an empty name block (so the schematic reader
// stops at once) and one SMD pad "1" of 0.254 mm.
std::string pcblib_data() {
  std::string out;
  // The leading zero word is the empty name block, followed by the byte 2 and then six sub-blocks,
  // each framed by a 32-bit length.
  put_u32(out, 0);
  out += '\x02';
  std::string sub[6];
  // Only sub-block 0, the pad name "1" with a length byte of 1, and sub-block 4, the 60-byte
  // geometry, hold data; the other four are written as zero-length blocks.
  sub[0] = "\x01" "1";
  std::string geometry(60, '\0');
  geometry[0] = 1;                                          // top layer
  // Bytes 21 to 23 spell 0x0186A0 low byte first, and byte 24 stays zero, so the 32-bit field at
  // offset 21 reads 100000; the field at offset 25 is built the same way.
  geometry[21] = static_cast<char>(0xA0), geometry[22] = static_cast<char>(0x86),
  geometry[23] = 0x01;                                      // width 100000
  geometry[25] = static_cast<char>(0xA0), geometry[26] = static_cast<char>(0x86),
  geometry[27] = 0x01;                                      // height 100000
  geometry[49] = 2;                                         // rectangle
  sub[4] = geometry;
  for (const auto& s : sub) {
    put_u32(out, static_cast<std::uint32_t>(s.size()));
    out += s;
  }
  return out;
}

// Copies the bytes that build_cfb returns into a std::string, the form that write_text and
// byte_span take.
std::string as_string(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// A compound document whose root holds a FileHeader stream and one storage, R1, with the symbol
// Data stream.
std::string schlib_file() {
  return as_string(testsupport::build_cfb(
                       cfb_storage("Root Entry", {cfb_stream("FileHeader", "x"),
                                                  cfb_storage("R1", {cfb_stream("Data", schlib_data())})}))
                       .bytes);
}

// The footprint storage FP sits beside a Library storage whose Data stream is empty.
std::string pcblib_file() {
  return as_string(testsupport::build_cfb(
                       cfb_storage("Root Entry", {cfb_stream("FileHeader", "x"),
                                                  cfb_storage("Library", {cfb_stream("Data", "")}),
                                                  cfb_storage("FP", {cfb_stream("Data", pcblib_data())})}))
                       .bytes);
}

// For example, ok_line("fp.PcbLib", "x") gives "OK: fp.PcbLib (Altium → KiCad, native) → x" with a
// newline at the end.
std::string ok_line(const std::string& input, const std::string& files) {
  return "OK: " + input + " (Altium " + kArrow + " KiCad, native) " + kArrow + " " + files + "\n";
}

// Runs the real program on each file in dir.path and then checks that the files it wrote equal
// what the writers return for documents parsed from the same bytes.
TEST(AltiumProgram, ConvertsSchLibPcbLibAndIntLib) {
  TempDir dir;
  testsupport::write_text(dir.path / "sym.SchLib", schlib_file());
  testsupport::write_text(dir.path / "fp.PcbLib", pcblib_file());
  // Both readers run; the schematic reader finds no pin, the PCB reader a pad.
  testsupport::write_text(dir.path / "both.IntLib", pcblib_file());
  // No extension: both readers, and both succeed on a schematic library
  // (the PCB reader returns a placeholder footprint).
  testsupport::write_text(dir.path / "noext", schlib_file());
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"convert", "sym.SchLib"}, ok_line("sym.SchLib", "sym.kicad_sym + sym-symbol.svg")},
      {{"convert", "fp.PcbLib", "--out-dir", "o/p"},
       ok_line("fp.PcbLib", "o/p/fp.kicad_mod + o/p/fp-footprint.svg")},
      {{"convert", "both.IntLib"}, ok_line("both.IntLib", "both.kicad_mod + both-footprint.svg")},
      {{"convert", "noext", "--name", "n"},
       ok_line("noext", "n.kicad_sym + n-symbol.svg + n.kicad_mod + n-footprint.svg")},
  };
  // expect_success runs the program with these arguments in dir.path and compares its stdout with
  // the expected OK line.
  for (const auto& c : cases) testsupport::expect_success(c.args, dir.path, c.out);
  // The files hold what the writers make of the reader's documents.
  std::string sch = schlib_file(), pcb = pcblib_file();
  // The bytes are rebuilt here because the files on disk were written from separate calls, and the
  // parsers read them through byte_span.
  auto sym_doc = altium_schlib::parse_altium_schlib_bytes(pinmorph::byte_span(sch));
  auto fp_doc = altium_pcblib::parse_altium_pcblib_bytes(pinmorph::byte_span(pcb));
  ASSERT_TRUE(sym_doc.ok());
  ASSERT_TRUE(fp_doc.ok());
  EXPECT_EQ(testsupport::slurp(dir.path / "sym.kicad_sym"), altium_schlib::to_kicad_sym(*sym_doc, "sym"));
  EXPECT_EQ(testsupport::slurp(dir.path / "sym-symbol.svg"), altium_schlib::render_symbol_svg(*sym_doc));
  EXPECT_EQ(testsupport::slurp(dir.path / "o/p/fp.kicad_mod"), altium_pcblib::to_kicad_mod(*fp_doc, "fp"));
  EXPECT_EQ(testsupport::slurp(dir.path / "o/p/fp-footprint.svg"),
            altium_pcblib::render_footprint_svg(*fp_doc));
  // both.IntLib holds only the footprint library, so no symbol library is written for it.
  EXPECT_FALSE(fs::exists(dir.path / "both.kicad_sym"));
}

TEST(AltiumProgram, FailuresAndNotes) {
  TempDir dir;
  // A valid schematic library under the .dat extension fails, with "empty library" as the whole
  // reason.
  testsupport::write_text(dir.path / "x.dat", schlib_file());
  // A text file with a .SchLib name; its error carries the sym: prefix and the reader's bad-magic
  // message.
  testsupport::write_text(dir.path / "plain.SchLib", "|RECORD=1|");
  // A schematic library given to both readers, where each finds nothing.
  testsupport::write_text(dir.path / "empty.IntLib",
                          as_string(testsupport::build_cfb(cfb_storage(
                                                               "Root Entry", {cfb_stream("FileHeader", "x")}))
                                        .bytes));
  // Each case names only stderr; expect_failure runs in dir.path and compares it with the error
  // stream.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"convert", "x.dat"}, "ERROR: Altium import produced nothing: empty library\n"},
      {{"convert", "plain.SchLib"},
       "ERROR: Altium import produced nothing: sym: not an OLE2 compound document (bad magic)\n"},
      {{"convert", "empty.IntLib"},
       "ERROR: Altium import produced nothing: sym: no component storages found in SchLib; fp: no "
       "footprint storages found in PcbLib\n"},
  };
  for (const auto& c : cases) testsupport::expect_failure(c.args, dir.path, c.err);
}

// A failing write ends the run with status 1 and a single ERROR line carrying the system's
// message.
TEST(AltiumProgram, FailedWriteEndsTheRunWithTheSystemError) {
  TempDir dir;
  testsupport::write_text(dir.path / "lib.IntLib", schlib_file());
  // A regular file where the output directory should go.
  testsupport::write_text(dir.path / "blocked", "");
  auto run = run_program({"convert", "lib.IntLib", "--out-dir", "blocked"}, dir.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ERROR: Not a directory (os error 20)\n");

  // A directory where the symbol preview should go: the symbol library is
  // written, then the run ends before the footprint side.
  fs::create_directories(dir.path / "out" / "lib-symbol.svg");
  run = run_program({"convert", "lib.IntLib", "--out-dir", "out"}, dir.path);
  EXPECT_EQ(run.status, 1);
  // No OK line is printed for a run that fails partway, even though one file was already written.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ERROR: Is a directory (os error 21)\n");
  EXPECT_TRUE(fs::exists(dir.path / "out" / "lib.kicad_sym"));
  EXPECT_FALSE(fs::exists(dir.path / "out" / "lib.kicad_mod"));
}

// Calls the dispatch directly instead of running the program, with output name "p" and previews
// turned off.
TEST(AltiumDispatch, WithoutPreviewsWritesOnlyKicadFiles) {
  TempDir dir;
  const std::string bytes = schlib_file();
  const std::string out_dir = (dir.path / "o").string();
  auto out = altium::convert(pinmorph::byte_span(bytes), pinmorph::FileId{}, out_dir, "p", "",
                             /*previews=*/false);
  ASSERT_TRUE(out.ok()) << out.error().alternate();
  // written lists full paths in order, symbol library first, each joined to out_dir with one "/".
  EXPECT_EQ(out->written, (std::vector<std::string>{out_dir + "/p.kicad_sym", out_dir + "/p.kicad_mod"}));
  EXPECT_FALSE(fs::exists(dir.path / "o" / "p-symbol.svg"));
}

}  // namespace
