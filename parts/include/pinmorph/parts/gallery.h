// The previews of a whole library and one page that shows them all: a tile
// per part with its picture, name, pad or pin count and what was left out
// of it, a filter by name and a larger view on click. The page is one
// self-contained HTML file (inline style and script, no network use) that
// loads the pictures lazily from a folder beside it.
//
//   Gallery g = make_gallery(lib, "mylib", "mylib.previews");
//   for (const PreviewFile& f : g.previews) write("mylib.previews/" + f.name, f.svg);
//   write("mylib.html", g.html);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/parts/model.h"

namespace pinmorph::parts {

struct PreviewFile {
  std::string name;  // a file name, safe and unique without regard to ASCII case
  std::string svg;
};

struct Gallery {
  std::vector<PreviewFile> previews;  // footprints, then symbols view by view
  std::string html;
};

// Every footprint's picture ("fp-<output name>.svg"), every symbol's view
// ("sym-<name>.svg", or "sym-<name>~<unit letter>[~alt].svg" for a symbol
// of several views), and the page titled `title`, which finds the pictures
// in `previews_folder` relative to itself.
Gallery make_gallery(const Library& lib, std::string_view title,
                     std::string_view previews_folder);

}  // namespace pinmorph::parts
