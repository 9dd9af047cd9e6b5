/*
 * Checks the HTML gallery and SVG previews made from a library. make_gallery returns the page
 * together with every preview, while gallery_page only lists picture specs that picture_svg then
 * draws one at a time; one test checks that both paths give the same bytes. odd_library supplies
 * names that clash by case or by characters unsafe in files, names with markup and non-ASCII
 * bytes, plus notes and a failed part, and assign_names must run on a library before any gallery
 * is made from it. The helpers read the page as plain text, without parsing, so each check is a
 * search for exact escaped text.
 */
#include "pinmorph/parts/gallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "pinmorph/parts/names.h"
#include "pinmorph/text.h"
#include "render_xml.h"

namespace {

using namespace pinmorph::parts;

// One 1 by 1 pad numbered 1; only the source name is set, and the output name is left to
// assign_names.
Footprint footprint(std::string name) {
  Footprint fp;
  fp.source_name = std::move(name);
  Pad pad;
  pad.number = "1";
  pad.width = pad.height = 1;
  fp.pads.push_back(pad);
  return fp;
}

Symbol symbol(std::string name, int units = 1, bool alternate = false) {
  Symbol s;
  s.source_name = std::move(name);
  s.unit_count = units;
  s.has_alternate_body_style = alternate;
  return s;
}

// Every value of `attribute` in the text, in order.
std::vector<std::string> attribute_values(const std::string& html, const std::string& attribute) {
  std::vector<std::string> out;
  // The leading space keeps longer names such as data-src from matching; each value runs to the
  // next double quote, which works because the page writes quotes inside values as &quot;.
  const std::string key = " " + attribute + "=\"";
  for (std::size_t at = html.find(key); at != std::string::npos; at = html.find(key, at)) {
    at += key.size();
    out.push_back(html.substr(at, html.find('"', at) - at));
  }
  return out;
}

std::string percent_decoded(const std::string& url) {
  std::string out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    // Only a % followed by two more characters is decoded, so a trailing %2 is copied as is; for
    // example odd%20lib becomes odd lib. std::stoi throws if the two characters are not
    // hexadecimal.
    if (url[i] == '%' && i + 2 < url.size()) {
      out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += url[i];
    }
  }
  return out;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search restarts one character after each match, so overlapping matches count: "aa" is
  // found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Footprint names clash only by letter case or hold URL, markup or path characters. Symbols a/b
// and a?b both map to a_b, and x~y becomes x_y. Of symbol 0's three notes, one has false and two
// have true, which the page reports as 1 left out and 2 approximated.
Library odd_library() {
  Library lib;
  lib.format = "EAGLE <9.6> & \"more\"";
  for (const char* n : {"SOT-23", "sot-23", "a#b%c d", "\xC3\x84rger <&> \"q\" 'a'", "../up"})
    lib.footprints.push_back(footprint(n));
  for (const char* n : {"R", "r", "a/b", "a?b", "\xE9\x9B\xBB <b>", "x~y"})
    lib.symbols.push_back(symbol(n));
  lib.symbols.push_back(symbol("QUAD", 4, true));
  lib.symbols[0].log.notes = {{"<frame>", "no KiCad item", false},
                              {"text", "font", true},
                              {"arc & more", "\"flattened\"", true}};
  lib.failures.push_back({"symbol", "BROKEN <&>", "no pins & no graphics"});
  lib.notes.push_back({"layer 200", "no KiCad layer", false});
  assign_names(lib, "odd");
  return lib;
}

TEST(Gallery, PreviewFilesAreSafeUniqueAndEveryViewHasOne) {
  Library lib = odd_library();
  Gallery g = make_gallery(lib, {"odd", "odd.previews", ""});
  std::set<std::string> lower;
  for (const PreviewFile& f : g.previews) {
    // Inserting the ASCII-lowercased name checks that names stay unique even on file systems that
    // ignore letter case.
    EXPECT_TRUE(lower.insert(pinmorph::ascii_lower(f.name)).second) << f.name;
    for (char c : f.name) EXPECT_TRUE(c != '/' && c != '\\' && c != ':' && c != '?' && c != '"' &&
                                      c != '<' && c != '>' && c != '|' && c != '*')
                              << f.name;
    EXPECT_TRUE(f.name.ends_with(".svg")) << f.name;
    EXPECT_TRUE(f.svg.starts_with("<svg ")) << f.name;
  }
  // Five footprints, six single-view symbols, four units in two styles.
  ASSERT_EQ(g.previews.size(), 5u + 6u + 8u);
  EXPECT_EQ(g.previews[0].name, "fp-SOT-23.svg");
  // SOT-23 already holds the name ignoring case, so the second footprint takes the _2 suffix.
  EXPECT_EQ(g.previews[1].name, "fp-sot-23_2.svg");
  EXPECT_EQ(g.previews[5].name, "sym-R.svg");
  EXPECT_EQ(g.previews[6].name, "sym-r_2.svg");
  EXPECT_EQ(g.previews[7].name, "sym-a_b.svg");
  EXPECT_EQ(g.previews[8].name, "sym-a_b_2.svg");
  // Index 9 is the non-ASCII symbol; x~y loses its ~ because ~ separates the unit and style parts
  // of a name, as in QUAD~A~alt.
  EXPECT_EQ(g.previews[10].name, "sym-x_y.svg");
  EXPECT_EQ(g.previews[11].name, "sym-QUAD~A.svg");
  EXPECT_EQ(g.previews[12].name, "sym-QUAD~A~alt.svg");
  EXPECT_EQ(g.previews[18].name, "sym-QUAD~D~alt.svg");
}

TEST(Gallery, PageShowsEveryPartAndRefersOnlyToItsPreviews) {
  Library lib = odd_library();
  Gallery g = make_gallery(lib, {"odd <lib> & co", "odd lib.previews", ""});
  const std::string& html = g.html;
  // One tile per part plus one for the failed symbol, but that tile has no image, hence no +1 on
  // the next line.
  EXPECT_EQ(count(html, "<figure class=\"tile"), lib.footprints.size() + lib.symbols.size() + 1);
  EXPECT_EQ(count(html, "<img loading=\"lazy\""), lib.footprints.size() + lib.symbols.size());

  std::set<std::string> files;
  for (const PreviewFile& f : g.previews) files.insert(f.name);
  std::vector<std::string> refs = attribute_values(html, "src");
  for (const std::string& href : attribute_values(html, "href")) refs.push_back(href);
  ASSERT_FALSE(refs.empty());
  std::set<std::string> referred;
  for (const std::string& ref : refs) {
    // 19 is the length of odd%20lib.previews/, the preview folder with its space percent-encoded.
    ASSERT_TRUE(ref.starts_with("odd%20lib.previews/")) << ref;
    std::string file = percent_decoded(ref.substr(19));
    EXPECT_TRUE(files.count(file)) << ref;
    referred.insert(file);
  }
  EXPECT_EQ(referred, files) << "every preview is on the page";

  // Offline: no address of any other place, no external script or style.
  std::size_t body = html.find("<body"), script = html.find("<script>");
  // Head and body are scanned up to the inline script, which is left out because JavaScript text
  // can hold //; only http: and <script src are searched across the whole page.
  ASSERT_LT(body, script);
  for (const char* outside : {"http:", "https:", "//", "<link", "@import", "url("}) {
    EXPECT_EQ(html.substr(body, script - body).find(outside), std::string::npos) << outside;
    EXPECT_EQ(html.substr(0, body).find(outside), std::string::npos) << outside;
  }
  EXPECT_EQ(html.find("http:"), std::string::npos);
  EXPECT_EQ(html.find("<script src"), std::string::npos);
}

TEST(Gallery, NamesNotesAndFailuresShowAsWritten) {
  Library lib = odd_library();
  Gallery g = make_gallery(lib, {"odd <lib> & co", "odd.previews", ""});
  const std::string& html = g.html;
  EXPECT_NE(html.find("<h1>odd &lt;lib&gt; &amp; co</h1>"), std::string::npos);
  // The output name has <, &, > and " replaced by _ while the apostrophes stay, written as &#39;;
  // the source name is kept whole and escaped.
  EXPECT_NE(html.find("<span class=\"name\">\xC3\x84rger _&amp;_ _q_ &#39;a&#39;</span>"
                      "<span class=\"source\">source: \xC3\x84rger &lt;&amp;&gt; &quot;q&quot; "
                      "&#39;a&#39;</span>"),
            std::string::npos);
  // The filter finds a part by its output and its source name.
  EXPECT_NE(html.find("data-name=\"\xC3\x84rger _&amp;_ _q_ &#39;a&#39; \xC3\x84rger &lt;&amp;&gt; "
                      "&quot;q&quot; &#39;a&#39;\""),
            std::string::npos);
  EXPECT_NE(html.find("<span class=\"left-out\">1 left out, 2 approximated</span>"),
            std::string::npos);
  EXPECT_NE(html.find("<li>approximated: arc &amp; more \xE2\x80\x94 &quot;flattened&quot;</li>"),
            std::string::npos);
  EXPECT_NE(html.find("<span class=\"name\">BROKEN &lt;&amp;&gt;</span>"), std::string::npos);
  EXPECT_NE(html.find("no pins &amp; no graphics"), std::string::npos);
  EXPECT_NE(html.find("1 library note"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"count\">0 pins \xC2\xB7 4 units</span>"), std::string::npos);

  std::vector<std::string> documents{html};
  for (const PreviewFile& f : g.previews) documents.push_back(f.svg);
  EXPECT_TRUE(render_test::all_well_formed(documents));
}

// The header: the parts there are (no count of a kind the library lacks),
// the totals of what was left out and approximated, the report.
TEST(Gallery, HeaderSummarisesTheLibraryAndLinksTheReport) {
  Library lib = odd_library();
  // One left-out note per footprint makes 5, plus symbol 0's one and the library's one, for the 7
  // left out in the summary.
  for (Footprint& fp : lib.footprints) fp.log.notes.push_back({"frame", "no item", false});
  const std::string html = make_gallery(lib, {"odd", "odd.previews", "odd lib.report.json"}).html;
  EXPECT_NE(html.find("<span class=\"summary\">EAGLE &lt;9.6&gt; &amp; &quot;more&quot; \xC2\xB7 "
                      "5 footprints \xC2\xB7 7 symbols \xC2\xB7 1 not converted \xC2\xB7 "
                      "<span class=\"left-out\">7 left out, 2 approximated</span> \xC2\xB7 "
                      "<a class=\"report\" href=\"odd%20lib.report.json\">report</a></span>"),
            std::string::npos)
      << html.substr(html.find("<header>"), 600);

  Library symbols_only;
  symbols_only.symbols.push_back(symbol("S"));
  // With no footprints, no failures and no report path, the summary shows only the symbol count,
  // singular.
  const std::string page = make_gallery(symbols_only, {"s", "s.previews", ""}).html;
  EXPECT_NE(page.find("<span class=\"summary\">1 symbol</span>"), std::string::npos);
  EXPECT_EQ(page.find("0 footprints"), std::string::npos);
  EXPECT_EQ(page.find("class=\"report\""), std::string::npos);
}

// A symbol's tile links to the footprint of this library it uses, and the
// footprint's tile to every symbol that uses it; a footprint elsewhere is
// named, not linked. The filter also finds descriptions and values.
TEST(Gallery, SymbolsAndFootprintsLinkBothWaysAndDescriptionsAreSearched) {
  Library lib;
  lib.footprints = {footprint("SO8"), footprint("SOT23")};
  lib.footprints[1].description = "Small <outline> transistor";
  for (const char* n : {"OPAMP", "COMPARATOR", "NPN", "EXT"}) lib.symbols.push_back(symbol(n));
  // Symbols 0 and 1 both use SO8 in this library, so SO8's tile lists two users; symbol 3's
  // footprint is in another library and is shown as library:name.
  lib.symbols[0].footprint = {"SO8", "", true};
  lib.symbols[1].footprint = {"SO8", "", true};
  lib.symbols[2].footprint = {"SOT23", "", true};
  lib.symbols[2].value.value = "BC847 & co";
  lib.symbols[3].footprint = {"TO-220", "Package_TO", false};
  assign_names(lib, "lib");
  const std::string html = make_gallery(lib, {"lib", "lib.previews", ""}).html;

  // Returns the text from the tile's opening to its </figure>, or an empty string after a failed
  // expectation, so the checks that follow fail instead of reading past the page.
  auto tile_of = [&](const std::string& id) {
    std::size_t at = html.find("<figure class=\"tile\" tabindex=\"0\" id=\"" + id + "\"");
    EXPECT_NE(at, std::string::npos) << id;
    return at == std::string::npos ? std::string() : html.substr(at, html.find("</figure>", at) - at);
  };
  const std::string so8 = tile_of("fp-0"), sot23 = tile_of("fp-1");
  EXPECT_NE(so8.find("<span class=\"jumps\">used by <a class=\"jump\" href=\"#sym-0\">OPAMP</a>, "
                     "<a class=\"jump\" href=\"#sym-1\">COMPARATOR</a></span>"),
            std::string::npos)
      << so8;
  EXPECT_NE(sot23.find("href=\"#sym-2\">NPN</a>"), std::string::npos);
  EXPECT_NE(sot23.find("data-text=\"Small &lt;outline&gt; transistor\""), std::string::npos);
  const std::string npn = tile_of("sym-2");
  EXPECT_NE(npn.find("<span class=\"jumps\">footprint <a class=\"jump\" href=\"#fp-1\">SOT23</a>"),
            std::string::npos)
      << npn;
  EXPECT_NE(npn.find("data-text=\"BC847 &amp; co\""), std::string::npos);
  const std::string ext = tile_of("sym-3");
  EXPECT_EQ(ext.find("class=\"jump\""), std::string::npos);
  EXPECT_NE(ext.find("<dt>footprint</dt><dd>Package_TO:TO-220</dd>"), std::string::npos);

  // Many users: the tile shows a few, the larger view all.
  for (int i = 0; i < 6; ++i) {
    lib.symbols.push_back(symbol("U" + std::to_string(i)));
    lib.symbols.back().footprint = {"SO8", "lib", true};
  }
  const std::string many = make_gallery(lib, {"lib", "lib.previews", ""}).html;
  const std::size_t at = many.find("id=\"fp-0\"");
  const std::string tile = many.substr(at, many.find("</figure>", at) - at);
  EXPECT_NE(tile.find(" +5 more</span>"), std::string::npos) << tile;
  EXPECT_EQ(count(tile, "class=\"jump\""), 3u + 8u);
  EXPECT_TRUE(render_test::all_well_formed({many}));
}

TEST(Gallery, EmptyLibrarySaysSo) {
  Gallery g = make_gallery(Library{}, {"empty", "empty.previews", ""});
  EXPECT_TRUE(g.previews.empty());
  EXPECT_NE(g.html.find("This library holds no parts."), std::string::npos);
  EXPECT_NE(g.html.find("<span id=\"shown\">0 parts</span>"), std::string::npos);
  EXPECT_TRUE(render_test::all_well_formed({g.html}));
}

TEST(Gallery, PicturesAreListedAndDrawnOneByOne) {
  const Library lib = odd_library();
  const Gallery gathered = make_gallery(lib, {"odd", "odd.previews", ""});
  const GalleryPage page = gallery_page(lib, {"odd", "odd.previews", ""});
  EXPECT_EQ(page.html, gathered.html);
  ASSERT_EQ(page.pictures.size(), gathered.previews.size());
  for (std::size_t i = 0; i < page.pictures.size(); ++i) {
    EXPECT_EQ(page.pictures[i].name, gathered.previews[i].name);
    EXPECT_EQ(picture_svg(lib, page.pictures[i]), gathered.previews[i].svg);
  }
}

// A symbol of 256 units in two body styles whose items all belong to every
// unit, as a schematic library's items of owner part 0 do: drawn in each of
// its 512 views it would write 512 times its drawing; bounded, the shared
// items are drawn once and the views with nothing of their own are left out.
TEST(Gallery, SharedItemsRepeatOnlyWithinABudget) {
  Library lib;
  // 256 units in two body styles give 512 views; the zigzag outline has 20,000 vertices and the
  // field holds 100,000 characters.
  Symbol big = symbol("BIG", 256, true);
  Polygon outline;
  for (int i = 0; i < 20000; ++i) outline.vertices.push_back({{i * 0.01, (i % 2) * 1.0}, 0});
  big.graphics.push_back({{outline, 0.1, Fill::None, Layer::FabTop}, 0, 0});
  big.fields.push_back({"Note", std::string(100'000, 'n'), true, {}, Layer::FabTop, {}});
  lib.symbols.push_back(big);
  Symbol quad = symbol("QUAD", 4);  // small: its views repeat its fields
  lib.symbols.push_back(quad);
  assign_names(lib, "big");

  std::size_t bytes = 0, largest = 0;
  std::vector<std::string> names;
  const GalleryPage page = gallery_page(lib, {"big", "big.previews", ""});
  for (const PictureSpec& spec : page.pictures) {
    const std::string svg = picture_svg(lib, spec);
    bytes += svg.size();
    largest = std::max(largest, svg.size());
    names.push_back(spec.name);
  }
  // BIG's views, with nothing of their own, reduce to one picture without a unit suffix, while
  // QUAD keeps its four unit views.
  EXPECT_EQ(names, (std::vector<std::string>{"sym-BIG.svg", "sym-QUAD~A.svg", "sym-QUAD~B.svg",
                                             "sym-QUAD~C.svg", "sym-QUAD~D.svg"}));
  // The polygon's path (some 20 bytes a vertex) once, the field's first
  // 200 characters, and four small pictures.
  EXPECT_LT(bytes, largest + 4 * 4096);
  // 20,000 vertices at 24 bytes allow 480,000 bytes, so a second copy of the path at about 20
  // bytes a vertex, some 400,000 more, could not fit.
  EXPECT_LT(largest, 20000u * 24);
}

}  // namespace
