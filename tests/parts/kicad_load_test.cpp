// Loads the writers' output in KiCad itself (kicad-cli), when installed:
// every item must load, none may be dropped, moved to an unknown layer or
// draw a warning.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "every_item.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/parts/names.h"

namespace {

namespace fs = std::filesystem;
using namespace pinmorph::parts;

bool have_kicad_cli() { return std::system("kicad-cli version >/dev/null 2>&1") == 0; }

struct CommandRun {
  int status = -1;
  std::string output;  // standard output and error
};

CommandRun run(const std::string& command) {
  CommandRun r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer{};
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    r.output.append(buffer.data(), n);
  r.status = pclose(pipe);
  return r;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// How often each item keyword opens a list, e.g. "(pad " -> 10.
std::map<std::string, int> item_counts(const std::string& text,
                                       std::initializer_list<const char*> keywords) {
  std::map<std::string, int> counts;
  for (const char* keyword : keywords) {
    const std::regex open(std::string("\\(") + keyword + "[\\s)]");
    counts[keyword] = static_cast<int>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), open), {}));
  }
  return counts;
}

std::map<std::string, int> layer_counts(const std::string& text) {
  std::map<std::string, int> counts;
  const std::regex layer("\\(layer \"([^\"]*)\"\\)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), layer); it != std::sregex_iterator();
       ++it)
    ++counts[(*it)[1]];
  return counts;
}

class KicadLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_kicad_cli()) GTEST_SKIP() << "kicad-cli is not installed";
    dir_ = fs::temp_directory_path() / ("pinmorph-kicad-load-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "home");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // kicad-cli with its settings and its instance lock in this test's own
  // folder: two copies started at once (the tests run in parallel) would
  // otherwise share /tmp/org.kicad.kicad and warn of each other's lock file.
  CommandRun kicad_cli(const std::string& arguments) const {
    return run("TMPDIR='" + (dir_ / "tmp").string() + "' HOME='" + (dir_ / "home").string() +
               "' kicad-cli " + arguments);
  }
  fs::path dir_;
};

TEST_F(KicadLoad, FootprintWithEveryItem) {
  const Footprint fp = parts_fixture::every_item_footprint();
  const std::string written = kicad_footprint(fp);
  fs::create_directories(dir_ / "in.pretty");
  write(dir_ / "in.pretty" / (fp.name + ".kicad_mod"), written);

  const CommandRun svg = kicad_cli("fp export svg '" + (dir_ / "in.pretty").string() + "' -o '" +
                      (dir_ / "svg").string() + "'");
  EXPECT_EQ(svg.status, 0) << svg.output;
  EXPECT_EQ(svg.output.find("Warning"), std::string::npos) << svg.output;

  // KiCad's own re-save holds the same items on the same layers (unknown
  // layers would turn into "Rescue"); it adds its Datasheet and Description
  // properties on F.Fab.
  const CommandRun upgrade = kicad_cli("fp upgrade '" + (dir_ / "in.pretty").string() + "' -o '" +
                          (dir_ / "out.pretty").string() + "' --force");
  ASSERT_EQ(upgrade.status, 0) << upgrade.output;
  const std::string saved = read(dir_ / "out.pretty" / (fp.name + ".kicad_mod"));
  ASSERT_FALSE(saved.empty()) << upgrade.output;
  const auto kinds = {"fp_line", "fp_arc",  "fp_circle", "fp_rect", "fp_poly", "fp_curve",
                      "fp_text", "pad",     "zone",      "arc",     "gr_poly", "keepout"};
  EXPECT_EQ(item_counts(saved, kinds), item_counts(written, kinds));
  std::map<std::string, int> layers = layer_counts(written);
  layers["F.Fab"] += 2;
  EXPECT_EQ(layer_counts(saved), layers);
  EXPECT_EQ(layers.size(), 29u) << "every layer is used";
}

TEST_F(KicadLoad, SymbolLibraryWithEveryItem) {
  Library lib;
  lib.symbols.push_back(parts_fixture::every_item_symbol());
  Symbol power;
  power.source_name = "GND";
  power.power = true;
  power.reference.value = "#PWR";
  power.pin_names_visible = false;
  power.pin_numbers_visible = false;
  power.pin_name_offset = 0;
  power.pins.push_back({.name = "GND", .name_overbars = {}, .number = "1", .at = {0, 0},
                        .angle = 90, .length = 0, .type = PinType::PowerIn,
                        .shape = PinShape::Line, .visible = false, .unit = 1, .body_style = 1});
  lib.symbols.push_back(power);
  Symbol odd = parts_fixture::every_item_symbol();
  odd.source_name = "odd \"name\" <1\\2>";
  lib.symbols.push_back(odd);
  assign_names(lib, "lib");
  const std::string written = kicad_symbol_library(lib);
  const fs::path file = dir_ / "in.kicad_sym";
  write(file, written);

  const CommandRun svg =
      kicad_cli("sym export svg '" + file.string() + "' -o '" + (dir_ / "svg").string() + "'");
  EXPECT_EQ(svg.status, 0) << svg.output;
  EXPECT_EQ(svg.output.find("Warning"), std::string::npos) << svg.output;
  // Both units of the first symbol, each in both body styles.
  EXPECT_TRUE(fs::exists(dir_ / "svg" / "EVERY_unit2_demorgan.svg")) << svg.output;

  const CommandRun upgrade =
      kicad_cli("sym upgrade '" + file.string() + "' -o '" + (dir_ / "out.kicad_sym").string() +
          "' --force");
  ASSERT_EQ(upgrade.status, 0) << upgrade.output;
  const std::string saved = read(dir_ / "out.kicad_sym");
  ASSERT_FALSE(saved.empty()) << upgrade.output;
  const auto kinds = {"polyline", "arc", "circle", "rectangle", "bezier", "text",
                      "pin",      "power", "property"};
  EXPECT_EQ(item_counts(saved, kinds), item_counts(written, kinds));
  // Text angles are tenths of a degree in both directions.
  EXPECT_NE(saved.find("(text \"~{EN}\"\n\t\t\t\t(at 3 6 900)"), std::string::npos) << saved;
}

}  // namespace
