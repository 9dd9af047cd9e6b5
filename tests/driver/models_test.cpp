// 3D models of real PCB libraries through the program: every model a
// converted footprint names is a file beside the library (or one the report
// says to supply), and the report accounts for every body.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "run_program.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode into a string, so the JSON report and the STEP headers are
// compared byte for byte.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Models, EveryModelAFootprintNamesIsBesideTheLibrary) {
  const fs::path dir = testsupport::corpus_dir("altium");
  if (dir.empty()) GTEST_SKIP() << "no corpus";
  struct Case {
    const char* file;
    std::size_t held_files;  // model files the library holds
    std::size_t generated;   // bodies made from outlines
  };
  // Each case names a corpus library, a lower bound on the STEP files in lib.3dshapes, and the
  // exact count of bodies the report says were generated from outlines.
  for (const Case& c : {Case{"WurthElektronik__WR-BNC.PcbLib", 5, 0},
                        Case{"matthiasbock__ICs.PcbLib", 15, 1},
                        Case{"ximtech__PCB_-_LEADLESS_-_QFN_-_SMSC_QFN-24_4X4MM.PCBLIB", 0, 1}}) {
    SCOPED_TRACE(c.file);
    testsupport::TempDir out;
    const auto run = testsupport::run_program(
        {"convert-library", (dir / c.file).string(), "--out-dir", out.path.string(), "--name",
         "lib"},
        out.path);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = nlohmann::json::parse(slurp(out.path / "lib.report.json"));
    const auto& bodies = report.at("3d_bodies");
    // Every body must be counted exactly once: as a held model, as a generated one, or as one left
    // out.
    EXPECT_EQ(bodies.at("models").get<std::size_t>() + bodies.at("generated").get<std::size_t>() +
                  bodies.at("left_out").get<std::size_t>(),
              bodies.at("bodies").get<std::size_t>());
    EXPECT_EQ(bodies.at("generated").get<std::size_t>(), c.generated);
    std::set<std::string> to_supply;
    for (const auto& f : bodies.at("files_to_supply")) to_supply.insert(f.get<std::string>());

    std::size_t step_files = 0;
    for (const auto& e : fs::directory_iterator(out.path / "lib.3dshapes")) {
      // A STEP file begins with this header line, so any other file written into lib.3dshapes
      // fails here.
      EXPECT_TRUE(slurp(e.path()).starts_with("ISO-10303-21;")) << e.path().filename();
      ++step_files;
    }
    EXPECT_GE(step_files, c.held_files);

    // Captures the quoted path after "(model " in each footprint file.
    const std::regex model("\\(model \"([^\"]+)\"");
    std::size_t named = 0;
    for (const auto& e : fs::directory_iterator(out.path / "lib.pretty")) {
      const std::string text = slurp(e.path());
      for (std::sregex_iterator m(text.begin(), text.end(), model), end; m != end; ++m) {
        const std::string path = (*m)[1];
        ASSERT_TRUE(path.starts_with("../lib.3dshapes/")) << path;
        ++named;
        // 16 is the length of "../lib.3dshapes/", which leaves the bare file name; names the
        // report asks the user to supply need not exist yet.
        if (to_supply.contains(path.substr(16))) continue;
        // The path is relative to lib.pretty, where the footprint file lives.
        EXPECT_TRUE(fs::is_regular_file(out.path / "lib.pretty" / path)) << path;
      }
    }
    // Each model reference is a held model, a generated body or a file to supply, so the three
    // counts must add up to the references found.
    EXPECT_EQ(named, bodies.at("models").get<std::size_t>() +
                         bodies.at("generated").get<std::size_t>() + to_supply.size());
  }
}

}  // namespace
