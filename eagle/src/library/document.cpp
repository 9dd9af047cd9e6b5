/*
 * Parses a byte buffer as XML with pugixml, checks that it is an EAGLE file, then narrows it to a
 * library or a design. Both loaders share load_eagle, which rejects the binary format by its first
 * byte, turns a parse failure into a line-and-column message through text_position, insists on an
 * <eagle> root and records <drawing>. load_document and load_design then each look for their own
 * child of the drawing, and word a failure by what the drawing holds instead. The node handles in
 * Document point into the xml_document that the unique_ptr owns, so they stay valid when the
 * Document is moved.
 */
#include "document.h"

#include <string>

#include "pinmorph/text.h"

namespace eagle::library {

namespace {

// EAGLE 5 and older wrote a binary format of 24-byte records; the first
// record of every file has type byte 0x10.
bool looks_like_binary_eagle(std::string_view bytes) {
  return !bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x10;
}

// Lowers only an ASCII capital in the first byte, so pugixml's description reads as the middle of
// a sentence after ": ".
std::string lower_first(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// A board is named before a schematic, and a missing <drawing> (a null node) falls through to "no
// library", which completes the load_document message.
std::string kind_of_eagle_drawing(pugi::xml_node drawing) {
  if (drawing.child("board")) return "a board";
  if (drawing.child("schematic")) return "a schematic";
  return "no library";
}

}  // namespace

TextPosition text_position(std::string_view bytes, std::size_t offset) {
  TextPosition pos;
  if (offset > bytes.size()) offset = bytes.size();
  for (std::size_t i = 0; i < offset; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      ++pos.line;
      pos.column = 1;
    } else if ((c & 0xC0) != 0x80) {  // count characters, not continuation bytes
      ++pos.column;
    }
  }
  return pos;
}

namespace {

pinmorph::Result<Document> load_eagle(std::string_view bytes) {
  // Checked before parsing, so an old binary file gets its own message rather than a parse error
  // at its first byte.
  if (looks_like_binary_eagle(bytes))
    return pinmorph::Error(
        "binary EAGLE file (EAGLE 5 or older): only the XML files of EAGLE 6 and later can be "
        "read; open and save it in EAGLE 6 or later first");

  Document doc;
  doc.xml = std::make_unique<pugi::xml_document>();
  // The default options decode entities and character references and skip
  // the document type declaration: pugixml never loads a DTD or an
  // external entity, and leaves references to undeclared entities as text.
  const pugi::xml_parse_result parsed =
      doc.xml->load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed) {
    // pugixml reports the offset as a signed value; a negative one is treated as the start of the
    // buffer.
    const std::size_t offset = parsed.offset < 0 ? 0 : static_cast<std::size_t>(parsed.offset);
    const TextPosition at = text_position(bytes, offset);
    std::string message = "malformed XML at line ";
    pinmorph::append(message, std::to_string(at.line), ", column ", std::to_string(at.column), ": ",
                     lower_first(parsed.description()));
    return pinmorph::Error(std::move(message));
  }

  doc.eagle = doc.xml->document_element();
  if (std::string_view(doc.eagle.name()) != "eagle") {
    std::string message = "not an EAGLE file: the XML root element is <";
    // The echoed name is cut to 60 bytes so a huge root name cannot blow up the message.
    pinmorph::append(message, std::string_view(doc.eagle.name()).substr(0, 60), ">, not <eagle>");
    return pinmorph::Error(std::move(message));
  }
  // A missing <drawing> leaves a null node, and child() on it returns null, so both loaders then
  // report what is absent.
  doc.drawing = doc.eagle.child("drawing");
  return doc;
}

}  // namespace

pinmorph::Result<Document> load_document(std::string_view bytes) {
  pinmorph::Result<Document> loaded = load_eagle(bytes);
  if (!loaded) return loaded;
  Document doc = std::move(loaded).value();
  doc.library = doc.drawing.child("library");
  if (!doc.library) {
    std::string message = "not an EAGLE library: the EAGLE file holds ";
    message += kind_of_eagle_drawing(doc.drawing);
    return pinmorph::Error(std::move(message));
  }
  return doc;
}

pinmorph::Result<Document> load_design(std::string_view bytes) {
  pinmorph::Result<Document> loaded = load_eagle(bytes);
  if (!loaded) return loaded;
  Document doc = std::move(loaded).value();
  doc.design = doc.drawing.child("schematic");
  // A <schematic> wins when a drawing holds both.
  if (!doc.design) doc.design = doc.drawing.child("board");
  if (!doc.design) {
    std::string message = "not an EAGLE design: the EAGLE file holds ";
    message += doc.drawing.child("library") ? "a library" : "no schematic or board";
    return pinmorph::Error(std::move(message));
  }
  return doc;
}

}  // namespace eagle::library
