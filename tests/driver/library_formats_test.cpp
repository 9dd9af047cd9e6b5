// Which reader a library goes to: by extension first, else by content.
#include "library_formats.h"

#include <gtest/gtest.h>

#include "pinmorph/bytes.h"
#include "support/cfb_writer.h"

namespace {

using library_formats::Kind;
using testsupport::cfb_storage;
using testsupport::cfb_stream;

// Serialises a compound file whose root holds the given children and returns it as the byte string
// that detect reads.
std::string compound(std::vector<testsupport::CfbNode> children) {
  auto bytes = testsupport::build_cfb(cfb_storage("Root Entry", std::move(children))).bytes;
  return std::string(bytes.begin(), bytes.end());
}

TEST(LibraryFormats, DetectByExtensionThenContent) {
  // schlib and pcblib differ only in their FileHeader text, so that text is what tells them apart
  // when no extension decides.
  const std::string schlib = compound(
      {cfb_stream("FileHeader",
                  "|HEADER=Protel for Windows - Schematic Library Editor Binary File Version 5.0|"),
       cfb_storage("R1", {cfb_stream("Data", "x")})});
  const std::string pcblib = compound({cfb_stream("FileHeader", "PCB 6.0 Binary Library File"),
                                       cfb_storage("R1", {cfb_stream("Data", "x")})});
  // intlib has no FileHeader at all and is still expected to be detected as IntLib from its
  // storages and streams.
  const std::string intlib =
      compound({cfb_storage("pcblib", {cfb_stream("0", "x")}), cfb_stream("Version", "1")});
  struct Case {
    std::string bytes, ext;
    std::optional<Kind> kind;
  };
  // The extension cases use bytes that match no format, which shows that a known extension decides
  // on its own; extensions are passed in lowercase.
  const Case cases[] = {
      {"anything", "lbr", Kind::Eagle},
      {"anything", "schlib", Kind::SchLib},
      {"anything", "pcblib", Kind::PcbLib},
      {"anything", "intlib", Kind::IntLib},
      {schlib, "", Kind::SchLib},
      {pcblib, "dat", Kind::PcbLib},
      {intlib, "", Kind::IntLib},
      {"<?xml version=\"1.0\"?>\n<eagle version=\"9.6\">", "xml", Kind::Eagle},
      // An EAGLE file by which drawing comes first; the extension of a
      // design does not decide.
      {"<eagle><drawing><layers/><schematic>\n<libraries><library name=\"a\">", "brd",
       Kind::EagleSchematic},
      {"<eagle><drawing><board/></drawing></eagle>", "sch", Kind::EagleBoard},
      {"<eagle><drawing><boards/><library>", "", Kind::Eagle},
      {"<eagle><drawing><layers/><library>\n<description>&lt;board&gt;", "sch", Kind::Eagle},
      {"<eagle><drawing><schematic\n>", "", Kind::EagleSchematic},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 broken"), "", Kind::PcbLib},
      {"hello", "txt", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext + ": " + c.bytes.substr(0, 20));
    // detect returns a Result: an unknown format, including empty bytes, is an error whose message
    // lists the extensions that are accepted.
    pinmorph::Result<Kind> kind = library_formats::detect(pinmorph::byte_span(c.bytes), c.ext);
    if (!c.kind) {
      ASSERT_FALSE(kind);
      EXPECT_EQ(kind.error().message(),
                "unrecognized library format (expected .lbr / .sch / .brd / .SchLib / .PcbLib / .IntLib)");
    } else {
      ASSERT_TRUE(kind);
      EXPECT_EQ(*kind, *c.kind);
    }
  }
  // has_symbols and has_footprints say which KiCad libraries a kind can yield; IntLib is the kind
  // checked for both.
  EXPECT_TRUE(library_formats::has_symbols(Kind::SchLib));
  EXPECT_FALSE(library_formats::has_footprints(Kind::SchLib));
  EXPECT_FALSE(library_formats::has_symbols(Kind::PcbLib));
  EXPECT_FALSE(library_formats::has_symbols(Kind::EagleBoard));
  EXPECT_TRUE(library_formats::has_footprints(Kind::EagleBoard));
  EXPECT_TRUE(library_formats::has_symbols(Kind::EagleSchematic));
  EXPECT_TRUE(library_formats::has_symbols(Kind::IntLib) &&
              library_formats::has_footprints(Kind::IntLib));
}

}  // namespace
