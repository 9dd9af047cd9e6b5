// What is not an EAGLE library fails with a message saying what it is;
// anything else reads, whatever it holds.
#include "document.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using namespace pinmorph::parts;
using fixture::eagle_library;
using fixture::find_note;
using fixture::read;

// Returns "(read)" when the bytes read as a library, so a case expecting a message fails with a
// readable value.
std::string error_of(std::string_view bytes) {
  pinmorph::Result<Library> lib = eagle::read_eagle_library(bytes);
  return lib ? std::string("(read)") : lib.error().message();
}

// Each case pairs input bytes with the exact error message expected.
TEST(Document, FilesThatAreNoEagleLibrary) {
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"", "malformed XML at line 1, column 1: no document element found"},
      {"<eagle version=\"9\">\n<drawing>\n  <library></drawing>",
       "malformed XML at line 3, column 14: start-end tags mismatch"},  // at the end tag's name
      // Columns count characters: the value starts at the ninth.
      {"<eagle>\n\xC3\xA4\xC3\xB6<x a=\"1>\n",
       "malformed XML at line 2, column 9: error parsing element attribute"},
      {std::string("\x10\x80\x00\x00\x00\x00\x04\x00", 8),
       "binary EAGLE file (EAGLE 5 or older): only the XML files of EAGLE 6 and later can be read; "
       "open and save it in EAGLE 6 or later first"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
       "not an EAGLE file: the XML root element is <svg>, not <eagle>"},
      {"<eagle version=\"9.6.2\"><drawing><board/></drawing></eagle>",
       "not an EAGLE library: the EAGLE file holds a board"},
      {"<eagle version=\"9.6.2\"><drawing><schematic/></drawing></eagle>",
       "not an EAGLE library: the EAGLE file holds a schematic"},
      {"<eagle version=\"9.6.2\"/>", "not an EAGLE library: the EAGLE file holds no library"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(error_of(c.bytes), c.message);
  }
}

// text_position maps a byte offset to a line and a column, both from 1, with the column counted in
// characters.
TEST(Document, PositionsCountLinesAndCharacters) {
  EXPECT_EQ(eagle::library::text_position("ab\ncd", 4).line, 2u);
  EXPECT_EQ(eagle::library::text_position("ab\ncd", 4).column, 2u);
  // Column 3 shows that the four bytes before offset 4 count as two characters.
  EXPECT_EQ(eagle::library::text_position("\xC3\xA4\xC3\xB6x", 4).column, 3u);
  // An offset past the end clamps to one past the last character: column 4 for "abc".
  EXPECT_EQ(eagle::library::text_position("abc", 99).column, 4u);
}

// Entities are decoded, but no DTD and no external entity is ever loaded:
// a reference to an undeclared entity stays as it is written.
TEST(Document, NoDocumentTypeOrExternalEntityIsLoaded) {
  // The internal subset declares two entities. Neither is expanded, while &amp; and the numeric
  // reference are decoded.
  const std::string xml = R"(<?xml version="1.0"?>
<!DOCTYPE eagle [<!ENTITY secret SYSTEM "file:///etc/hostname"><!ENTITY big "xxxxxxxx">]>
<eagle version="9.6.2"><drawing><library><packages>
<package name="&secret;&big;&amp;&#65;"/>
</packages></library></drawing></eagle>)";
  Library lib = read(xml);
  ASSERT_EQ(lib.footprints.size(), 1u);
  // &amp; becomes & and &#65; becomes A; the declared entity references stay as written.
  EXPECT_EQ(lib.footprints[0].source_name, "&secret;&big;&A");
}

TEST(Document, FormatVersionAndLibraryWideNotes) {
  // Starts from a library with one package and splices extra content into it.
  std::string xml = eagle_library("<package name=\"P\"/>");
  // 9 is the length of "<library>": the tag gains a urn, a description, a 3D package and an
  // unknown element.
  xml.replace(xml.find("<library>"), 9,
              "<library urn=\"urn:adsk.eagle:library:1\"><description>All parts</description>"
              "<packages3d><package3d name=\"P3\" urn=\"u\"/></packages3d><extra/>");
  // 8 is the length of "</eagle>": a compatibility note goes in before it.
  xml.replace(xml.find("</eagle>"), 8,
              "<compatibility><note version=\"6.3\">\nSince 6.2.2 texts have lines\n</note>"
              "</compatibility></eagle>");
  Library lib = read(xml);
  EXPECT_EQ(lib.format, "EAGLE 9.6.2");
  EXPECT_TRUE(find_note(lib.notes, "<library>", "attribute urn"));
  EXPECT_TRUE(find_note(lib.notes, "library description", "no place"));
  EXPECT_TRUE(find_note(lib.notes, "3D package \"P3\"", "the model is online (u), not in the library"));
  EXPECT_TRUE(find_note(lib.notes, "<extra> in <library>", "unknown element"));
  EXPECT_EQ(lib.source_items.at("package"), 1u);
  EXPECT_EQ(lib.source_items.at("package3d"), 1u);
  // The note's text loses its surrounding newlines in the item.
  EXPECT_TRUE(find_note(lib.notes, "compatibility note \"Since 6.2.2 texts have lines\"",
                        "older EAGLE versions"));
}

// An invalid byte in a text and a cut-off sequence ending a package name each become one
// replacement character.
TEST(Document, InvalidUtf8BecomesReplacementCharacters) {
  Library lib =
      read(fixture::one_package("<text x=\"0\" y=\"0\" size=\"1\" layer=\"21\">A\xFF"
                                "B</text>",
                                "N\xC3"));
  ASSERT_EQ(lib.footprints.size(), 1u);
  EXPECT_EQ(lib.footprints[0].source_name, "N\xEF\xBF\xBD");
  EXPECT_EQ(lib.footprints[0].texts.at(0).text,
            "A\xEF\xBF\xBD"
            "B");
}

TEST(Document, VerticalTextsMayReadFromTheLeft) {
  const char* text = "<text x=\"0\" y=\"0\" size=\"1\" layer=\"21\" rot=\"R90\">T</text>";
  Library up = read(fixture::one_package(text));
  // The same text, but the settings set verticaltext="down".
  Library down = read(eagle_library("<package name=\"P\">" + std::string(text) + "</package>", "",
                                    "", "", "<setting verticaltext=\"down\"/>"));
  EXPECT_EQ(up.footprints.at(0).texts.at(0).style.rotation, 90);
  // With down, an R90 text turns to 270.
  EXPECT_EQ(down.footprints.at(0).texts.at(0).style.rotation, 270);
}

}  // namespace
