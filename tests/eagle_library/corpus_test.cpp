// The real libraries of the shared corpus: every part is converted, and
// its counts equal the source's. The expected counts come from walking the
// XML here, independently of the reader, and from the corpus facts.
#include "support/corpus.h"

#include <gtest/gtest.h>

#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "eagle_library.h"
#include "pinmorph/fileio.h"
#include "pinmorph/parts/model.h"

namespace {

using namespace pinmorph::parts;

std::size_t children(pugi::xml_node node, std::initializer_list<const char*> kinds) {
  std::size_t n = 0;
  for (const char* kind : kinds)
    for (pugi::xml_node c : node.children(kind)) (void)c, ++n;
  return n;
}

// Drawn elements of a package that have no place in a footprint: those on
// the layers EAGLE fills by itself, texts and zero-width wires on the
// restrict layers, circles without a radius.
std::size_t left_out_drawings(pugi::xml_node package) {
  static const std::set<int> kLeftOut = {17, 18, 19, 23, 24, 44, 45};
  std::size_t n = 0;
  for (pugi::xml_node c : package.children()) {
    const std::string kind = c.name();
    const int layer = c.attribute("layer").as_int();
    const bool restrict = layer >= 41 && layer <= 43;
    if (kind != "wire" && kind != "circle" && kind != "rectangle" && kind != "polygon" &&
        kind != "text" && kind != "frame")
      continue;
    if (kLeftOut.count(layer) || (kind == "text" && restrict) ||
        (kind == "wire" && restrict && c.attribute("width").as_double() == 0) ||
        (kind == "circle" && c.attribute("radius").as_double() <= 0))
      ++n;
  }
  return n;
}

// SMD pads of no size: they have no copper and are left out.
std::size_t copperless_smds(pugi::xml_node package) {
  std::size_t n = 0;
  for (pugi::xml_node smd : package.children("smd"))
    n += smd.attribute("dx").as_double() == 0 || smd.attribute("dy").as_double() == 0;
  return n;
}

void check_footprint(pugi::xml_node package, const Footprint& fp) {
  SCOPED_TRACE("package " + fp.source_name);
  EXPECT_EQ(fp.pads.size() + copperless_smds(package), children(package, {"smd", "pad", "hole"}));
  const std::size_t drawn = fp.graphics.size() + fp.keepouts.size() + fp.texts.size() +
                            fp.reference.visible + fp.value.visible;
  EXPECT_EQ(drawn + left_out_drawings(package),
            children(package, {"wire", "circle", "rectangle", "polygon", "text", "frame"}));
  EXPECT_EQ(fp.log.source_items.count("smd") ? fp.log.source_items.at("smd") : 0,
            children(package, {"smd"}));
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

struct Expected {
  std::size_t pins = 0, graphics = 0, texts = 0;
};

// What one device and technology should give: each pin once per pad it
// connects to (at least once), every drawing, every text that is no
// placeholder of a field.
Expected expected_symbol(pugi::xml_node library, pugi::xml_node deviceset, pugi::xml_node device,
                         pugi::xml_node technology) {
  std::map<std::pair<std::string, std::string>, std::size_t> pads;
  for (pugi::xml_node c : device.child("connects").children("connect")) {
    std::string list = c.attribute("pad").value();
    std::size_t n = 0;
    for (std::size_t i = 0; i < list.size();) {
      while (i < list.size() && list[i] == ' ') ++i;
      if (i < list.size()) ++n;
      while (i < list.size() && list[i] != ' ') ++i;
    }
    pads[{c.attribute("gate").value(), c.attribute("pin").value()}] += n;
  }
  std::set<std::string> fields = {"NAME", "VALUE"};
  for (pugi::xml_node a : technology.children("attribute"))
    fields.insert(upper(a.attribute("name").value()));
  Expected e;
  for (pugi::xml_node gate : deviceset.child("gates").children("gate")) {
    pugi::xml_node symbol = library.child("symbols").find_child_by_attribute(
        "symbol", "name", gate.attribute("symbol").value());
    for (pugi::xml_node pin : symbol.children("pin")) {
      auto it = pads.find({gate.attribute("name").value(), pin.attribute("name").value()});
      e.pins += it != pads.end() && it->second > 0 ? it->second : 1;
    }
    e.graphics += children(symbol, {"wire", "circle", "rectangle", "polygon", "frame"});
    for (pugi::xml_node t : symbol.children("text")) {
      const std::string text = t.text().get();
      if (text.empty() || text[0] != '>' || !fields.count(upper(text.substr(1)))) ++e.texts;
    }
  }
  return e;
}

void check_symbols(pugi::xml_node library, const Library& lib) {
  std::size_t next = 0;
  for (pugi::xml_node deviceset : library.child("devicesets").children("deviceset")) {
    if (!deviceset.child("gates").child("gate")) continue;  // a failure, checked by count below
    for (pugi::xml_node device : deviceset.child("devices").children("device")) {
      std::vector<pugi::xml_node> techs;
      for (pugi::xml_node t : device.child("technologies").children("technology"))
        techs.push_back(t);
      if (techs.empty()) techs.push_back({});
      for (pugi::xml_node tech : techs) {
        ASSERT_LT(next, lib.symbols.size());
        const Symbol& sym = lib.symbols[next++];
        SCOPED_TRACE("symbol " + sym.source_name);
        const Expected e = expected_symbol(library, deviceset, device, tech);
        EXPECT_EQ(sym.pins.size(), e.pins);
        EXPECT_EQ(sym.graphics.size(), e.graphics);
        EXPECT_EQ(sym.texts.size(), e.texts);
        EXPECT_EQ(static_cast<std::size_t>(sym.unit_count),
                  std::max<std::size_t>(1, children(deviceset.child("gates"), {"gate"})));
      }
    }
  }
  EXPECT_EQ(next, lib.symbols.size());
}

TEST(Corpus, EveryPartKeepsTheSourcesCounts) {
  std::filesystem::path dir = testsupport::corpus_dir("eagle");
  if (dir.empty()) GTEST_SKIP() << "no corpus";
  std::vector<std::filesystem::path> files = testsupport::files_with_extension(dir, ".lbr");
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    pinmorph::Result<std::string> bytes = pinmorph::read_file(path.string());
    ASSERT_TRUE(bytes.ok());
    pinmorph::Result<Library> lib = eagle::read_eagle_library(*bytes);
    ASSERT_TRUE(lib.ok()) << lib.error().message();

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(bytes->data(), bytes->size()));
    const pugi::xml_node library = doc.child("eagle").child("drawing").child("library");
    ASSERT_EQ(lib->footprints.size(), children(library.child("packages"), {"package"}));
    std::size_t i = 0;
    for (pugi::xml_node package : library.child("packages").children("package"))
      check_footprint(package, lib->footprints[i++]);
    check_symbols(library, *lib);

    // Device sets without gates are no parts (a library note says so).
    std::size_t parts = 0;
    for (pugi::xml_node ds : library.child("devicesets").children("deviceset")) {
      if (!ds.child("gates").child("gate")) continue;
      for (pugi::xml_node d : ds.child("devices").children("device"))
        parts += std::max<std::size_t>(1, children(d.child("technologies"), {"technology"}));
    }
    EXPECT_EQ(lib->symbols.size() + lib->failures.size(), parts);

    // What KiCad cannot hold is a gap of the note, which the KiCad module
    // words: the reader's own reasons never speak of KiCad.
    auto own_words = [](const std::vector<Note>& notes) {
      for (const Note& n : notes)
        EXPECT_EQ(n.reason.find("KiCad"), std::string::npos) << n.item << ": " << n.reason;
    };
    own_words(lib->notes);
    for (const Footprint& fp : lib->footprints) own_words(fp.log.notes);
    for (const Symbol& sym : lib->symbols) own_words(sym.log.notes);
  }
}

// Facts of the corpus documentation, for the largest library.
TEST(Corpus, SparkFunConnectorsMatchesItsFacts) {
  std::filesystem::path dir = testsupport::corpus_dir("eagle");
  if (dir.empty()) GTEST_SKIP() << "no corpus";
  pinmorph::Result<std::string> bytes =
      pinmorph::read_file((dir / "sparkfun__SparkFun-Connectors.lbr").string());
  if (!bytes) GTEST_SKIP() << "no SparkFun library";
  pinmorph::Result<Library> lib = eagle::read_eagle_library(*bytes);
  ASSERT_TRUE(lib.ok());
  EXPECT_EQ(lib->format, "EAGLE 9.6.2");
  EXPECT_EQ(lib->footprints.size(), 432u);
  EXPECT_EQ(lib->source_items.at("symbol"), 111u);
  EXPECT_EQ(lib->source_items.at("deviceset"), 117u);
  EXPECT_EQ(lib->source_items.at("device"), 469u);
  // Two device sets there have no gate at all: nothing to draw.
  EXPECT_EQ(lib->symbols.size(), 467u);
  EXPECT_TRUE(lib->failures.empty());
  std::size_t empty = 0;
  for (const Note& n : lib->notes) empty += n.reason.find("no gate") != std::string::npos;
  EXPECT_EQ(empty, 1u);  // one note naming both

  std::size_t smd = 0, tht = 0, rounded = 0;
  for (const Footprint& fp : lib->footprints)
    for (const Pad& p : fp.pads) {
      smd += p.type == PadType::Smd;
      tht += p.type == PadType::ThroughHole;
      rounded += p.type == PadType::Smd && p.shape != PadShape::Rect;
    }
  EXPECT_EQ(smd, 1832u);
  EXPECT_EQ(tht, 2942u);
  EXPECT_EQ(rounded, 63u);

  const Footprint& first = lib->footprints[0];
  EXPECT_EQ(first.source_name, "1X06-SMD_RA_MALE");
  std::size_t fab = 0;
  for (const Graphic& g : first.graphics) fab += g.layer == Layer::FabTop;
  EXPECT_EQ(fab, 16u);
  EXPECT_EQ(first.pads.size(), 8u);  // 6 SMD pads, 2 holes

  std::size_t connects = 0;
  for (const Symbol& s : lib->symbols)
    connects += s.log.source_items.count("connect") ? s.log.source_items.at("connect") : 0;
  EXPECT_EQ(connects, 4515u);
}

}  // namespace
