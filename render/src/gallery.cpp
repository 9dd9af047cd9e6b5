/*
 * Builds the gallery page of a library and the list of its pictures, and draws those pictures on
 * request. `gallery_page` first resolves each symbol's internal footprint link to a footprint
 * index, both ways, so tiles can link to each other by their ids ("fp-<i>", "sym-<i>"). It then
 * writes a section of footprint tiles, a section of symbol tiles, a section for failures and
 * finally the header summary and page frame around them. Pictures leave it only as `PictureSpec`s;
 * `picture_svg` draws one spec, and `make_gallery` draws every spec in page order.
 */
#include "pinmorph/parts/gallery.h"

#include <map>
#include <optional>
#include <variant>

#include "gallery_page.h"
#include "pinmorph/parts/kicad_limits.h"
#include "pinmorph/parts/names.h"
#include "pinmorph/parts/render.h"
#include "pinmorph/text.h"
#include "render_svg.h"

namespace pinmorph::parts {

namespace {

using render::xml_escape;

// Longest symbol stem in bytes; a longer stem is cut back to the start of a UTF-8 character, so a
// two-byte character starting at byte 149 leaves a 149-byte stem.
constexpr std::size_t kMaxStemBytes = 150;

// A symbol name as a file-name stem: ASCII letters, digits, "-_.+" and
// non-ASCII characters stay, anything else becomes "_". "~" never stays:
// it separates the stem from the view in preview names.
std::string file_stem(std::string_view name) {
  std::string out;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool keep = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                (c >= 'a' && c <= 'z') || c == '-' || c == '_' || c == '.' || c == '+';
    out += keep ? ch : '_';
  }
  // Non-ASCII bytes were kept, so the cut steps back over continuation bytes rather than splitting
  // a character.
  if (out.size() > kMaxStemBytes) {
    std::size_t end = kMaxStemBytes;
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
    out.resize(end);
  }
  while (!out.empty() && out.back() == '.') out.back() = '_';
  // An empty name, or one cut to nothing, still gets a stem.
  return out.empty() ? "_" : out;
}

// A relative URL of a file: every byte but unreserved ASCII percent-encoded.
std::string url_path(std::string_view folder, std::string_view file) {
  // Percent-encoding writes the high nibble then the low one: a space (0x20) becomes "%20", a byte
  // 0xC3 becomes "%C3".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  auto encode = [&](std::string_view part) {
    for (char ch : part) {
      unsigned char c = static_cast<unsigned char>(ch);
      bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                   c == '-' || c == '_' || c == '.' || c == '~';
      if (plain) {
        out += ch;
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  encode(folder);
  // With an empty folder the result starts with "/", which the report link strips.
  out += '/';
  encode(file);
  return out;
}

// Picks the word by count: (1, "pad", "pads") gives "1 pad", 0 gives "0 pads".
std::string count_of(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The tile's summary of the notes, and the notes in full for the larger view.
void notes_summary(std::string& out, const std::vector<Note>& notes) {
  // Notes are counted by kind first; two left out and one approximated read "2 left out, 1
  // approximated", and one approximated alone reads "1 approximated".
  std::size_t left_out = 0, approximated = 0;
  for (const Note& n : notes) (n.approximated ? approximated : left_out) += 1;
  if (notes.empty()) return;
  std::string text;
  if (left_out) text = std::to_string(left_out) + " left out";
  if (approximated) append(text, text.empty() ? "" : ", ", std::to_string(approximated), " approximated");
  append(out, "<span class=\"left-out\">", text, "</span>");
}

// Writes nothing for no notes; each note's item and the reason from `shown_reason` are escaped.
void notes_list(std::string& out, const std::vector<Note>& notes) {
  if (notes.empty()) return;
  out += "<ul class=\"notes\">";
  for (const Note& n : notes)
    append(out, "<li>", n.approximated ? "approximated: " : "left out: ", xml_escape(n.item),
           " \xE2\x80\x94 ", xml_escape(shown_reason(n)), "</li>");
  out += "</ul>";
}

// An empty value writes no row, so absent fields leave no blank entries; the label goes in as
// given, the value escaped.
void info_row(std::string& out, std::string_view label, std::string_view value) {
  if (value.empty()) return;
  append(out, "<dt>", label, "</dt><dd>", xml_escape(value), "</dd>");
}

// One picture a tile's larger view offers: its percent-encoded URL and a readable label.
struct View {
  std::string url;
  std::string label;
};

// A link to another tile of the page.
struct Jump {
  // `label` borrows a name from the library, so a Jump must not outlive it.
  std::string id;
  std::string_view label;
};

// The views borrow from the library and from the caller's id string; both must live until `tile`
// returns.
struct TileText {
  std::string_view id;
  std::string_view name;
  std::string_view source_name;
  std::string count;
  std::string search;   // further text the filter finds: description, value
  bool sheet = false;  // a symbol, drawn on a light sheet
  std::string_view jumps_label;
  std::vector<Jump> jumps;
};

// At most this many links to other tiles show on a tile; its larger view
// lists them all.
constexpr std::size_t kShownJumps = 3;

// The href targets the id attribute that `tile` gives another figure.
void jump_link(std::string& out, const Jump& j) {
  append(out, "<a class=\"jump\" href=\"#", j.id, "\">", xml_escape(j.label), "</a>");
}

// Expects at least one view: the first one is the tile's thumbnail and link. The source name is
// added to data-name when it differs, so the filter finds a part by either name.
void tile(std::string& out, const TileText& t, const std::vector<View>& views,
          const std::string& info, const std::vector<Note>& notes) {
  append(out, "<figure class=\"tile\" tabindex=\"0\" id=\"", t.id, "\" data-name=\"",
         xml_escape(t.name));
  if (t.source_name != t.name) append(out, " ", xml_escape(t.source_name));
  out += "\"";
  if (!t.search.empty()) append(out, " data-text=\"", xml_escape(t.search), "\"");
  append(out, "><a class=\"pic", t.sheet ? " sheet" : "", "\" href=\"", views[0].url,
         "\"><img loading=\"lazy\" decoding=\"async\" src=\"", views[0].url, "\" alt=\"",
         xml_escape(t.name), "\"/></a><figcaption><span class=\"name\">", xml_escape(t.name),
         "</span>");
  if (t.source_name != t.name)
    append(out, "<span class=\"source\">source: ", xml_escape(t.source_name), "</span>");
  append(out, "<span class=\"count\">", t.count, "</span>");
  if (!t.jumps.empty()) {
    append(out, "<span class=\"jumps\">", t.jumps_label, " ");
    // Shows at most kShownJumps links; with five targets, three show, followed by " +2 more".
    for (std::size_t i = 0; i < t.jumps.size() && i < kShownJumps; ++i) {
      if (i > 0) out += ", ";
      jump_link(out, t.jumps[i]);
    }
    if (t.jumps.size() > kShownJumps)
      append(out, " +", std::to_string(t.jumps.size() - kShownJumps), " more");
    out += "</span>";
  }
  notes_summary(out, notes);
  // The views list and info block stay hidden in the tile; they carry what the larger view shows.
  out += "</figcaption><ul class=\"views\" hidden=\"hidden\">";
  for (const View& v : views)
    append(out, "<li><a href=\"", v.url, "\">", xml_escape(v.label), "</a></li>");
  append(out, "</ul><div class=\"info\" hidden=\"hidden\"><dl>", info);
  if (!t.jumps.empty()) {
    append(out, "<dt>", t.jumps_label, "</dt><dd>");
    for (const Jump& j : t.jumps) {
      // Compares addresses to put a comma before every jump but the first.
      if (&j != &t.jumps.front()) out += ", ";
      jump_link(out, j);
    }
    out += "</dd>";
  }
  out += "</dl>";
  notes_list(out, notes);
  out += "</div></figure>\n";
}

// The caller closes each opened section with "</div></section>".
void section_open(std::string& out, std::string_view id, std::string_view heading, std::size_t n) {
  append(out, "<section class=\"parts\" id=\"", id, "\"><h2>", heading, " (", std::to_string(n),
         ")</h2><div class=\"grid\">\n");
}

// Empty parts are skipped, so {"", "resistor", "10k"} gives "resistor 10k".
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    append(out, out.empty() ? "" : " ", p);
  }
  return out;
}

// Ids come from part indices, so they are unique per kind and need no escaping.
std::string footprint_id(std::size_t i) { return "fp-" + std::to_string(i); }
std::string symbol_id(std::size_t i) { return "sym-" + std::to_string(i); }

// Shared items drawn again in further views may add this many times what
// the library's symbols draw once, and this much besides.
constexpr std::size_t kRepeatFactor = 4;
// Four MiB (4 << 20 bytes) of repeats allowed whatever the library's size.
constexpr std::size_t kRepeatFloor = std::size_t{4} << 20;

}  // namespace

namespace {

// What the footprint shows in KiCad's 3D view: "2 bodies: 1 model file,
// 1 made from its outline"; "" when nothing.
std::string models_3d(const Footprint& fp) {
  // A body that is not a ModelBody counts as made from an outline; a ModelBody without a file
  // counts as missing. Missing models alone give "", and one file, one outline body and one
  // missing give "2 bodies: 1 model file, 1 made from its outline (1 model to supply)".
  std::size_t files = 0, generated = 0, missing = 0;
  for (const Body& body : fp.bodies) {
    const auto* m = std::get_if<ModelBody>(&body.shape);
    ++(!m ? generated : m->file ? files : missing);
  }
  if (files + generated == 0) return "";
  std::string out = count_of(files + generated, "body", "bodies") + ":";
  if (files > 0) out += " " + count_of(files, "model file", "model files");
  if (generated > 0)
    out += std::string(files > 0 ? "," : "") + " " + std::to_string(generated) +
           " made from " + (generated == 1 ? "its outline" : "their outlines");
  if (missing > 0) out += " (" + count_of(missing, "model", "models") + " to supply)";
  return out;
}

}  // namespace

GalleryPage gallery_page(const Library& lib, const GalleryLinks& links) {
  GalleryPage g;
  std::string tiles;
  std::size_t tile_count = 0;

  // Which footprint each symbol's footprint link names, and back.
  std::map<std::string_view, std::size_t> footprint_of_name;
  for (std::size_t i = 0; i < lib.footprints.size(); ++i)
    footprint_of_name.emplace(lib.footprints[i].name, i);
  std::vector<std::optional<std::size_t>> symbol_footprint(lib.symbols.size());
  std::vector<std::vector<std::size_t>> users(lib.footprints.size());
  for (std::size_t i = 0; i < lib.symbols.size(); ++i) {
    const FootprintLink& link = lib.symbols[i].footprint;
    // Only internal links with a name can point at a tile of this page; others stay text in the
    // symbol's info.
    if (!link.internal || link.name.empty()) continue;
    auto it = footprint_of_name.find(link.name);
    if (it == footprint_of_name.end()) continue;
    symbol_footprint[i] = it->second;
    users[it->second].push_back(i);
  }
  // Falls back to the source name when output names were not assigned.
  auto symbol_name = [&](std::size_t i) -> std::string_view {
    const Symbol& s = lib.symbols[i];
    return s.name.empty() ? s.source_name : s.name;
  };
  auto footprint_name = [&](std::size_t i) -> std::string_view {
    const Footprint& f = lib.footprints[i];
    return f.name.empty() ? f.source_name : f.name;
  };

  if (!lib.footprints.empty()) section_open(tiles, "footprints", "Footprints", lib.footprints.size());
  for (std::size_t i = 0; i < lib.footprints.size(); ++i) {
    const Footprint& fp = lib.footprints[i];
    const std::string_view name = footprint_name(i);
    // A footprint without an output name is filed under the stem of its source name.
    std::string file = "fp-" + (fp.name.empty() ? file_stem(fp.source_name) : fp.name) + ".svg";
    // A footprint has one view; unit and body style stay 1.
    g.pictures.push_back({file, false, i, 1, 1});
    std::string info;
    info_row(info, "source name", fp.source_name);
    info_row(info, "description", fp.description);
    info_row(info, "keywords", fp.keywords);
    std::string summary = count_of(fp.pads.size(), "pad", "pads");
    if (const std::string models = models_3d(fp); !models.empty()) {
      info_row(info, "3D model", models);
      append(summary, " \xC2\xB7 3D model");
    }
    std::vector<View> views{{url_path(links.previews_folder, file), std::string(name)}};
    const std::string id = footprint_id(i);
    // A footprint's jumps list the symbols whose links resolved to it, under "used by".
    TileText t{id, name, fp.source_name, summary,
               joined({fp.description, fp.keywords, fp.value.value}), false, "used by", {}};
    for (std::size_t s : users[i]) t.jumps.push_back({symbol_id(s), symbol_name(s)});
    tile(tiles, t, views, info, fp.log.notes);
    ++tile_count;
  }
  if (!lib.footprints.empty()) tiles += "</div></section>\n";

  if (!lib.symbols.empty()) section_open(tiles, "symbols", "Symbols", lib.symbols.size());
  NameClaims stems;
  std::vector<DrawingCost> costs;
  costs.reserve(lib.symbols.size());
  // The repeat budget is shared by all symbols: with 1,000,000 bytes drawn once it is 4,194,304 +
  // 4 * 1,000,000 = 8,194,304.
  std::size_t drawn_once = 0;
  for (const Symbol& sym : lib.symbols) {
    costs.push_back(symbol_drawing_cost(sym));
    drawn_once += costs.back().once;
  }
  std::size_t repeats_left = kRepeatFloor + kRepeatFactor * drawn_once;
  for (std::size_t i = 0; i < lib.symbols.size(); ++i) {
    const Symbol& sym = lib.symbols[i];
    SharedItems shared = SharedItems::FirstViewOnly;
    // Symbols take from the budget in library order; one whose repeats exceed what is left draws
    // shared items in its first view only, yet a later, cheaper symbol may still fit.
    if (costs[i].repeated <= repeats_left) {
      shared = SharedItems::EveryView;
      repeats_left -= costs[i].repeated;
    }
    const std::string_view name = symbol_name(i);
    const std::string stem = stems.claim("sym-" + file_stem(name));
    std::vector<SymbolView> sv = symbol_views(sym, shared);
    std::vector<View> views;
    for (SymbolView v : sv) {
      std::string file = stem, label(name);
      // Suffixes appear only for several views: stem "sym-U" at unit 2 in the alternate style
      // gives "sym-U~B~alt.svg". The label names the unit only when the symbol has more than one.
      if (sv.size() > 1) {
        append(file, "~", unit_letter(v.unit), v.body_style == 2 ? "~alt" : "");
        if (sym.unit_count > 1) append(label, ", unit ", unit_letter(v.unit));
        if (v.body_style == 2) label += ", alternate body style";
      }
      file += ".svg";
      views.push_back({url_path(links.previews_folder, file), label});
      // The spec keeps the chosen `shared` mode, so `picture_svg` draws exactly the views counted
      // here.
      g.pictures.push_back({std::move(file), true, i, v.unit, v.body_style, shared});
    }
    std::string count = count_of(sym.pins.size(), "pin", "pins");
    if (sym.unit_count > 1) append(count, " \xC2\xB7 ", count_of(static_cast<std::size_t>(sym.unit_count), "unit", "units"));
    std::string info;
    info_row(info, "source name", sym.source_name);
    info_row(info, "description", sym.description);
    info_row(info, "keywords", sym.keywords);
    info_row(info, "value", sym.value.value);
    info_row(info, "datasheet", sym.datasheet);
    // A link that resolved becomes a jump instead, so the footprint shows as text only when it has
    // no tile.
    if (!symbol_footprint[i])
      info_row(info, "footprint", sym.footprint.library.empty()
                                      ? sym.footprint.name
                                      : sym.footprint.library + ":" + sym.footprint.name);
    const std::string id = symbol_id(i);
    TileText t{id, name, sym.source_name, count,
               joined({sym.description, sym.keywords, sym.value.value}), true, "footprint", {}};
    if (symbol_footprint[i]) t.jumps.push_back({footprint_id(*symbol_footprint[i]),
                                                footprint_name(*symbol_footprint[i])});
    tile(tiles, t, views, info, sym.log.notes);
    ++tile_count;
  }
  if (!lib.symbols.empty()) tiles += "</div></section>\n";

  // Failed parts get tiles without a picture, and add nothing to `pictures`.
  if (!lib.failures.empty()) {
    section_open(tiles, "failures", "Not converted", lib.failures.size());
    for (const Failure& f : lib.failures) {
      append(tiles, "<figure class=\"tile failed\" tabindex=\"0\" data-name=\"",
             xml_escape(f.source_name), "\"><div class=\"pic\">not converted</div><figcaption>",
             "<span class=\"name\">", xml_escape(f.source_name), "</span><span class=\"count\">",
             xml_escape(f.kind), "</span><span class=\"left-out\">", xml_escape(f.reason),
             "</span></figcaption><div class=\"info\" hidden=\"hidden\"><dl>");
      info_row(tiles, "kind", f.kind);
      info_row(tiles, "reason", f.reason);
      tiles += "</dl></div></figure>\n";
      ++tile_count;
    }
    tiles += "</div></section>\n";
  }

  const Totals totals = library_totals(lib);
  // The summary starts with the escaped format; `add_summary` puts a middle-dot separator only
  // after text already there.
  std::string summary(xml_escape(lib.format));
  auto add_summary = [&](const std::string& item) {
    append(summary, summary.empty() ? "" : " \xC2\xB7 ", item);
  };
  if (!lib.footprints.empty()) add_summary(count_of(lib.footprints.size(), "footprint", "footprints"));
  if (!lib.symbols.empty()) add_summary(count_of(lib.symbols.size(), "symbol", "symbols"));
  if (!lib.failures.empty()) add_summary(std::to_string(lib.failures.size()) + " not converted");
  if (totals.left_out + totals.approximated > 0)
    add_summary("<span class=\"left-out\">" + std::to_string(totals.left_out) + " left out, " +
                std::to_string(totals.approximated) + " approximated</span>");
  // url_path with an empty folder yields "/<encoded file>", so substr(1) leaves a link relative to
  // the page.
  if (!links.report_file.empty())
    add_summary("<a class=\"report\" href=\"" + url_path("", links.report_file).substr(1) +
                "\">report</a>");

  std::string& h = g.html;
  // Reserves the tiles plus room for the fixed head, style sheet and script.
  h.reserve(tiles.size() + 12000);
  append(h, "<!DOCTYPE html>\n<html lang=\"en\"><head>",
         "<meta charset=\"utf-8\"/>",
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>",
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; ",
         "img-src 'self' file: data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'\"/>",
         "<title>", xml_escape(links.title), " \xE2\x80\x94 parts</title>\n<style>",
         gallery::style_sheet(), "</style></head>\n<body><header><h1>", xml_escape(links.title),
         "</h1><span class=\"summary\">", summary, "</span>");
  append(h, "<input id=\"filter\" type=\"search\" placeholder=\"Filter by name, description, value\" ",
         "aria-label=\"Filter by name, description or value\" autocomplete=\"off\"/>",
         "<span id=\"shown\">", std::to_string(tile_count), " parts</span>", gallery::legend(),
         "</header>\n<main>\n");
  if (!lib.notes.empty()) {
    append(h, "<details class=\"library-notes\"><summary>",
           count_of(lib.notes.size(), "library note", "library notes"), "</summary>");
    notes_list(h, lib.notes);
    h += "</details>\n";
  }
  // Without any tile the page still says why it is empty.
  if (tile_count == 0) h += "<p>This library holds no parts.</p>\n";
  h += tiles;
  // The dialog is empty here; its ids mark where the larger view's title, pictures and info are
  // put.
  append(h, "</main>\n<dialog id=\"view\"><div class=\"view-head\"><h2 id=\"view-title\"></h2>",
         "<button type=\"button\" id=\"view-close\">Close</button></div>",
         "<div class=\"views\" id=\"view-pictures\"></div><div class=\"view-info\" id=\"view-info\">",
         "</div></dialog>\n<script>", gallery::script(), "</script>\n</body></html>\n");
  return g;
}

std::string picture_svg(const Library& lib, const PictureSpec& p) {
  // `at` throws std::out_of_range for a part index outside the library.
  if (!p.symbol) return footprint_svg(lib.footprints.at(p.part));
  return symbol_svg(lib.symbols.at(p.part), p.unit, p.body_style, p.shared);
}

// The page's specs are local, so their names are moved into the previews after each picture is
// drawn.
Gallery make_gallery(const Library& lib, const GalleryLinks& links) {
  GalleryPage page = gallery_page(lib, links);
  Gallery g;
  g.previews.reserve(page.pictures.size());
  for (PictureSpec& p : page.pictures) {
    std::string svg = picture_svg(lib, p);
    g.previews.push_back({std::move(p.name), std::move(svg)});
  }
  g.html = std::move(page.html);
  return g;
}

}  // namespace pinmorph::parts
