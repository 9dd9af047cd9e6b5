// EAGLE library text for fixtures and benchmarks: the document around
// the given elements, as EAGLE 9 writes it.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// A library of the given <package>, <symbol>, <deviceset>, <layer> and
// <setting> elements.
inline std::string eagle_library(std::string_view packages, std::string_view symbols = "",
                                 std::string_view devicesets = "", std::string_view layers = "",
                                 std::string_view settings = "") {
  std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE eagle SYSTEM "eagle.dtd">
<eagle version="9.6.2">
<drawing>
<settings>)";
  xml += settings;
  xml += "</settings>\n<layers>";
  xml += layers;
  xml += "</layers>\n<library>\n<packages>\n";
  xml += packages;
  xml += "</packages>\n<symbols>\n";
  xml += symbols;
  xml += "</symbols>\n<devicesets>\n";
  xml += devicesets;
  xml += "</devicesets>\n</library>\n</drawing>\n</eagle>\n";
  return xml;
}

// A <library> element as a design embeds it.
inline std::string embedded_library(std::string_view name, std::string_view packages,
                                    std::string_view symbols = "",
                                    std::string_view devicesets = "") {
  std::string xml = "<library name=\"";
  xml += name;
  xml += "\">\n<packages>\n";
  xml += packages;
  xml += "</packages>\n<symbols>\n";
  xml += symbols;
  xml += "</symbols>\n<devicesets>\n";
  xml += devicesets;
  xml += "</devicesets>\n</library>\n";
  return xml;
}

// A schematic (`board` false) or board embedding the given <library>
// elements, placing the given <part> or <element> elements.
inline std::string eagle_design(bool board, std::string_view libraries,
                                std::string_view placed = "") {
  std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE eagle SYSTEM "eagle.dtd">
<eagle version="9.6.2">
<drawing>
<settings><setting alwaysvectorfont="no"/></settings>
<layers><layer number="1" name="Top" color="4" fill="1" visible="yes" active="yes"/>
<layer number="21" name="tPlace" color="7" fill="1" visible="yes" active="yes"/></layers>
)";
  xml += board ? "<board>\n<plain/>\n<libraries>\n" : "<schematic>\n<libraries>\n";
  xml += libraries;
  xml += board ? "</libraries>\n<elements>\n" : "</libraries>\n<parts>\n";
  xml += placed;
  xml += board ? "</elements>\n<signals/>\n</board>\n" : "</parts>\n<sheets/>\n</schematic>\n";
  xml += "</drawing>\n</eagle>\n";
  return xml;
}

}  // namespace testsupport
