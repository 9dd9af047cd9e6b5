// The previews of a whole library and one page that shows them all: a tile
// per part with its picture, name, pad or pin count and what was left out
// of it, links between a symbol and its footprint, a filter by name,
// description and value, and a larger view on click. The page is one
// self-contained HTML file (inline style and script, no network use) that
// loads the pictures lazily from a folder beside it.
//
// The page and the list of its pictures are made first; each picture is
// drawn on its own, so that a caller can write one at a time:
//
//   GalleryPage page = gallery_page(lib, {"mylib", "mylib.previews", "mylib.report.json"});
//   for (const PictureSpec& p : page.pictures)
//     write("mylib.previews/" + p.name, picture_svg(lib, p));
//   write("mylib.html", page.html);
//
// What pictures draw is bounded: a text shows what a picture can hold, and
// a symbol whose views would repeat their shared items (fields, items of
// every unit) beyond a multiple of what the library's symbols draw once
// shows those items in its first view only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/parts/model.h"
#include "pinmorph/parts/render.h"

namespace pinmorph::parts {

// Where the page finds what it links to, relative to itself, and its title.
struct GalleryLinks {
  std::string_view title;
  std::string_view previews_folder;
  std::string_view report_file;  // "" when there is no report to link to
};

// One picture of the page, not yet drawn: a footprint, or one view of a
// symbol.
struct PictureSpec {
  std::string name;      // a file name, safe and unique as file systems compare names
  bool symbol = false;   // else a footprint
  std::size_t part = 0;  // index into Library::footprints or Library::symbols
  int unit = 1;          // a symbol's view
  int body_style = 1;
  SharedItems shared = SharedItems::EveryView;
};

struct GalleryPage {
  std::vector<PictureSpec> pictures;  // footprints, then symbols view by view
  std::string html;
};

// Every footprint's picture ("fp-<output name>.svg"), every symbol's view
// ("sym-<name>.svg", or "sym-<name>~<unit letter>[~alt].svg" for a symbol
// of several views), and the page that shows them.
GalleryPage gallery_page(const Library& lib, const GalleryLinks& links);

// The SVG text of one picture of `lib`'s page.
std::string picture_svg(const Library& lib, const PictureSpec& picture);

struct PreviewFile {
  std::string name;
  std::string svg;
};

struct Gallery {
  std::vector<PreviewFile> previews;  // footprints, then symbols view by view
  std::string html;
};

// The page with every picture drawn.
Gallery make_gallery(const Library& lib, const GalleryLinks& links);

}  // namespace pinmorph::parts
