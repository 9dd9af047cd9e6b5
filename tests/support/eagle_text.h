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

}  // namespace testsupport
