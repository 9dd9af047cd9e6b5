// Small EAGLE libraries for the tests, written as XML text, and helpers to
// read them and find notes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "eagle_library.h"
#include "pinmorph/parts/kicad_limits.h"
#include "pinmorph/parts/model.h"
#include "support/eagle_text.h"

namespace fixture {

using testsupport::eagle_library;

// A library holding one package with the given elements.
inline std::string one_package(std::string_view elements, std::string_view name = "P") {
  std::string p = "<package name=\"";
  p += name;
  p += "\">\n";
  p += elements;
  p += "</package>\n";
  return eagle_library(p);
}

inline pinmorph::parts::Library read(const std::string& xml) {
  pinmorph::Result<pinmorph::parts::Library> lib = eagle::read_eagle_library(xml);
  if (!lib) {
    ADD_FAILURE() << "read failed: " << lib.error().message();
    return {};
  }
  return std::move(lib).value();
}

// The note whose item and shown reason hold the given pieces, or null.
inline const pinmorph::parts::Note* find_note(const std::vector<pinmorph::parts::Note>& notes,
                                              std::string_view item, std::string_view reason) {
  for (const pinmorph::parts::Note& n : notes)
    if (n.item.find(item) != std::string::npos &&
        pinmorph::parts::shown_reason(n).find(reason) != std::string::npos)
      return &n;
  return nullptr;
}

}  // namespace fixture
