// The previews of a whole library and one page that shows them all: a tile
// per part with its picture, name, pad or pin count and what was left out
// of it, a filter by name and a larger view on click. The page is one
// self-contained HTML file (inline style and script, no network use) that
// loads the pictures lazily from a folder beside it.
//
//   std::string page = gallery_page(lib, "mylib", "mylib.previews",
//       [&](const PreviewFile& f) { return write("mylib.previews/" + f.name, f.svg); });
//   write("mylib.html", page);
//
// Pictures are handed over one by one as they are made, so that only the
// page is held to the end. What they draw is bounded: a text shows what a
// picture can hold, and a symbol whose views would repeat their shared
// items (fields, items of every unit) beyond a multiple of what the
// library's symbols draw once shows those items in its first view only.
#pragma once

#include <functional>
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

// Takes each picture as it is made; false stops the gallery.
using PreviewSink = std::function<bool(const PreviewFile&)>;

// Every footprint's picture ("fp-<output name>.svg"), every symbol's view
// ("sym-<name>.svg", or "sym-<name>~<unit letter>[~alt].svg" for a symbol
// of several views), handed to `sink` in that order, and the page titled
// `title`, which finds the pictures in `previews_folder` relative to
// itself. Once `sink` returns false no further picture is made and the
// page is incomplete.
std::string gallery_page(const Library& lib, std::string_view title,
                         std::string_view previews_folder, const PreviewSink& sink);

// The same, with the pictures gathered.
Gallery make_gallery(const Library& lib, std::string_view title,
                     std::string_view previews_folder);

}  // namespace pinmorph::parts
