// Checks on the pictures and pages: well-formed XML (by xmllint, from
// libxml2), and the numbers of an SVG's view box.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pinmorph/fileio.h"
#include "pinmorph/numbers.h"

namespace render_test {

// All documents at once, in one run of xmllint; the failure names the
// first document xmllint refuses and its complaint.
inline testing::AssertionResult all_well_formed(const std::vector<std::string>& documents) {
  namespace fs = std::filesystem;
  std::string dir_template = (fs::temp_directory_path() / "render-xml-XXXXXX").string();
  if (!::mkdtemp(dir_template.data())) return testing::AssertionFailure() << "no temporary folder";
  const fs::path dir = dir_template;
  std::string command = "xmllint --noout";
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::string path = (dir / (std::to_string(i) + ".xml")).string();
    if (auto e = pinmorph::write_file(path, documents[i]))
      return testing::AssertionFailure() << e->alternate();
    command += " '" + path + "'";
  }
  command += " 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
      output.append(buffer.data(), n);
    int status = ::pclose(pipe);
    fs::remove_all(dir);
    if (status == 0 && output.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "xmllint: " << output;
  }
  fs::remove_all(dir);
  return testing::AssertionFailure() << "cannot run xmllint";
}

struct ViewBox {
  double x = 0, y = 0, width = 0, height = 0;
  bool contains(double px, double py) const {
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
};

// The view box of an SVG document; all zero when it has none.
inline ViewBox view_box(const std::string& svg) {
  ViewBox box;
  std::size_t at = svg.find("viewBox=\"");
  if (at == std::string::npos) return box;
  at += 9;
  std::array<double*, 4> out{&box.x, &box.y, &box.width, &box.height};
  for (double* v : out) {
    std::size_t end = svg.find_first_of(" \"", at);
    *v = pinmorph::parse_float(svg.substr(at, end - at)).value_or(0);
    at = end + 1;
  }
  return box;
}

}  // namespace render_test
