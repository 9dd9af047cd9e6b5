// The XML document of an EAGLE library: parsed with pugixml (entities
// decoded, no DTD and no external entity ever loaded) and checked to be an
// EAGLE library or design. Errors name what the bytes are instead.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string_view>

#include "pinmorph/error.h"

namespace eagle::library {

struct Document {
  std::unique_ptr<pugi::xml_document> xml;
  pugi::xml_node eagle;    // the root element
  pugi::xml_node drawing;  // <drawing>
  pugi::xml_node library;  // <drawing><library>
  pugi::xml_node design;   // <drawing><schematic> or <drawing><board>
};

// A library file: fails unless the drawing holds a <library>.
pinmorph::Result<Document> load_document(std::string_view bytes);
// A design: fails unless the drawing holds a <schematic> or a <board>.
pinmorph::Result<Document> load_design(std::string_view bytes);

// Line and column (both from 1; the column counts characters) of the byte
// at `offset` in `bytes`.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};
TextPosition text_position(std::string_view bytes, std::size_t offset);

}  // namespace eagle::library
