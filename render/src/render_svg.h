// Building blocks of the preview pictures, shared by the footprint and
// symbol renderers and the gallery: number and text output, extents, the
// drawing of model shapes and texts as SVG elements.
//
// Pictures are in millimetres with the y axis pointing down: every model
// point goes through `to_svg` (y negated) before it is written.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/parts/model.h"

namespace pinmorph::parts::render {

// --- Numbers and text ------------------------------------------------------

// A length or angle as written into a picture: rounded to 4 decimals, in
// shortest form, never "-0".
std::string num(double value);

// Text made safe for XML content and attribute values: invalid UTF-8 and
// characters XML forbids become U+FFFD; & < > " ' become references.
std::string xml_escape(std::string_view text);

// Estimated advance of a text in a monospace font, in ems: 0.6 per
// character, 1.2 for East Asian wide ones, 0 for combining marks.
double text_ems(std::string_view utf8);

// --- Geometry --------------------------------------------------------------

// Coordinates a picture accepts: finite and within a kilometre of the
// origin. Items with other values are not drawn.
constexpr double kFarthest = 1e6;
bool drawable(double v);
bool drawable(Point p);

inline Point to_svg(Point p) { return {p.x, -p.y}; }

// The extent of what a picture holds, in picture coordinates.
struct Box {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  bool empty() const { return !(min_x <= max_x && min_y <= max_y); }
  double width() const { return max_x - min_x; }
  double height() const { return max_y - min_y; }
  void add(Point p);
  void add(const Box& other);
  void add_circle(Point center, double radius);
  void grow(double margin);
};


// --- Drawing ---------------------------------------------------------------

// SVG elements collected for one group, with their extent.
struct Elements {
  std::string svg;
  Box box;
};

// How an element is painted. Colours are written as given ("#c83434").
struct Paint {
  double stroke_width = 0;     // 0: no outline
  const char* fill = nullptr;  // nullptr: not filled; "": the group's colour
  const char* extra = "";      // further attributes, each with a leading space
};

// Appends a model shape in model coordinates. Returns false when the
// shape has nothing drawable (non-finite or empty).
bool draw_shape(Elements& out, const Graphic& graphic, const Paint& paint);

// A rigid placement of a part-local shape: turned by `rotation` degrees
// about its origin, then moved to `at` (model coordinates).
struct Placement {
  Point at;
  double rotation = 0;
  Point apply(Point local) const;
};

// Appends a closed or open outline given by vertices with arc sweeps,
// each vertex placed by `place`.
bool draw_outline(Elements& out, const Polygon& polygon, const Paint& paint,
                  const Placement& place);

// The path data ("M .. L .. A .. Z") of an outline whose vertices are
// already placed, in model coordinates; adds its extent to `box`.
std::string outline_path(const std::vector<Vertex>& vertices, bool closed, Box& box);

// --- Texts -----------------------------------------------------------------

// A text as a picture shows it: one or more lines, anchored at `at` (model
// coordinates), turned and aligned as `style` says.
struct TextRun {
  std::string_view text;
  const std::vector<Overbar>* overbars = nullptr;
  Point at;
  TextStyle style;
  const char* fill = nullptr;  // nullptr: the group's colour
  double opacity = 1;
};

// What a picture can show of a text: a line in its 480 pixels needs four
// of them to be read, a character about two and a half. Lines beyond the
// first kMaxTextLines, and characters beyond kMaxLineCharacters of a line,
// are left out and an ellipsis marks the cut, so that a text of any size
// draws a bounded element.
constexpr std::size_t kMaxTextLines = 120;
constexpr std::size_t kMaxLineCharacters = 200;

// About how many bytes drawing a text writes, at most.
std::size_t drawn_text_bytes(std::string_view text, std::size_t overbars);

// The font size of a text whose character height is `size`.
double font_size(double size);

// Appends the text element; returns false when nothing is drawable.
bool draw_text(Elements& out, const TextRun& run);

// A text that must fit across `width`: its font size shrinks to make it
// fit, and textLength holds it to its estimated length whatever the font.
// `at` is in picture coordinates, the text centred on it horizontally with
// its baseline there.
void draw_fitted_text(Elements& out, std::string_view text, Point at, double size, double width,
                      const char* extra_attributes);

// --- Whole pictures --------------------------------------------------------

// One layer's group: its class name, colours and the elements.
struct Group {
  std::string_view css_class;
  std::string_view colour;
  double opacity = 1;
  const Elements* elements = nullptr;
};

struct Frame {
  std::string_view title;       // the <title>: what the picture shows
  std::string_view caption;     // shown below the drawing; "" for none
  std::string_view background;  // colour
  std::string_view caption_colour;
  double min_margin = 0.25;     // at least this much space around the drawing
};

// The whole SVG document: a background, the groups in order, a caption
// below; the view box fits the drawing with a margin.
std::string picture(const Frame& frame, const std::vector<Group>& groups);

}  // namespace pinmorph::parts::render
