// The neutral part model: what a library holds once read, whatever its
// source format. Readers (EAGLE, Altium SchLib, PcbLib) fill it; the KiCad
// writers, the report and the preview renderer work from it alone.
//
// Conventions, for every reader and writer:
// - Lengths are millimetres; the y axis points up (as in EAGLE and Altium).
// - Angles are degrees, counter-clockwise positive.
// - Texts are UTF-8 as the user wrote them: no escaping of any output format.
// - Nothing here refers to a source format or to KiCad's text.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pinmorph::parts {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// --- Layers ----------------------------------------------------------------

// What a footprint item is drawn on, by the role the layer plays. Symbols
// ignore layers.
enum class Layer : std::uint8_t {
  CopperTop,
  CopperBottom,
  SilkTop,          // silkscreen (legend), including name and value texts
  SilkBottom,
  FabTop,           // fabrication / assembly / documentation drawing
  FabBottom,
  CourtyardTop,
  CourtyardBottom,
  MaskTop,          // solder mask openings
  MaskBottom,
  PasteTop,         // solder paste (cream)
  PasteBottom,
  GlueTop,          // adhesive
  GlueBottom,
  Outline,          // board outline, milling, cut-outs
  Margin,
  Drawings,         // general user drawings
  Comments,
  Eco1,
  Eco2,
  User1,            // numbered user layers, for source layers without a role
  User2,
  User3,
  User4,
  User5,
  User6,
  User7,
  User8,
  User9,
};

// --- Texts -----------------------------------------------------------------

enum class HAlign : std::uint8_t { Left, Center, Right };
enum class VAlign : std::uint8_t { Bottom, Center, Top };

struct TextStyle {
  double size = 1.27;      // character height: of the capital letters
  double thickness = 0;    // stroke width; 0 = the writer's default for the size
  double rotation = 0;
  bool mirrored = false;   // read from the other side of the board
  bool bold = false;
  bool italic = false;
  HAlign h_align = HAlign::Center;
  VAlign v_align = VAlign::Center;
  std::string font;        // a typeface by name ("Arial"); "" for a plain stroke font
};

// A span of a text drawn with a bar over it (an active-low signal), as
// byte offsets [begin, end) into the text.
struct Overbar {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const Overbar&, const Overbar&) = default;
};

// What a text shows when the application fills it in where the part is
// placed, instead of its own letters: the part's reference or value, or a
// fact of the drawing sheet it sits on (for drawing frames).
enum class TextFill : std::uint8_t {
  None,           // the text as written
  Reference,      // the part's reference designator ("R1")
  Value,          // the part's value
  Unit,           // the unit's name or letter within its part
  SheetNumber,    // the number of the sheet
  SheetCount,     // how many sheets the drawing has
  SheetOfCount,   // "number/count"
  SheetTitle,     // the sheet's title
  FileName,       // the drawing's file name
  ProjectName,
  Date,           // the drawing's date
  PlotDate,       // the date it is printed
};

struct Text {
  std::string text;  // with a fill, the source's own spelling of it (">NAME")
  std::vector<Overbar> overbars;
  Point at;  // the anchor the alignment refers to
  Layer layer = Layer::SilkTop;
  TextStyle style;
  TextFill fill = TextFill::None;
};

// A named value of a part (Reference, Value, Description, a user
// parameter...), with where and how it shows when it is visible.
struct Field {
  std::string name;
  std::string value;
  bool visible = false;
  Point at;
  Layer layer = Layer::FabTop;
  TextStyle style;
};

// --- Graphics --------------------------------------------------------------

struct Line {
  Point start, end;
};

// An arc from `start` to `end`, turning `sweep` degrees about its centre
// (positive counter-clockwise, never 0 and at most 360 in magnitude).
struct Arc {
  Point start, end;
  double sweep = 90;
};

struct Circle {
  Point center;
  double radius = 0;
};

// An axis-parallel rectangle given by two opposite corners. Rotated
// rectangles are polygons.
struct Rect {
  Point a, b;
  double corner_radius = 0;  // rounded corners, 0 for sharp ones
};

// A polygon vertex. `curve` is the sweep in degrees of the arc from this
// vertex to the next (0 for a straight edge), as for Arc.
struct Vertex {
  Point at;
  double curve = 0;
};

// A closed outline (or, with `closed` false, a polyline).
struct Polygon {
  std::vector<Vertex> vertices;
  bool closed = true;
};

// A cubic Bézier curve.
struct Bezier {
  Point p0, p1, p2, p3;
};

// An ellipse (or its arc) with axes along x and y: from `start_angle`
// through `sweep` degrees; a whole ellipse has sweep 360.
struct Ellipse {
  Point center;
  double radius_x = 0, radius_y = 0;
  double start_angle = 0, sweep = 360;
};

enum class Fill : std::uint8_t {
  None,
  Solid,       // filled with the outline's colour
  Background,  // filled with the body colour (symbols)
};

struct Graphic {
  std::variant<Line, Arc, Circle, Rect, Polygon, Bezier, Ellipse> shape;
  double width = 0;  // stroke width; 0 = thinnest / default
  Fill fill = Fill::None;
  Layer layer = Layer::SilkTop;
};

// --- Footprints ------------------------------------------------------------

enum class PadType : std::uint8_t {
  Smd,              // copper on one side
  ThroughHole,      // plated hole, copper on all layers
  NonPlatedHole,    // mechanical hole, no copper
};

enum class PadShape : std::uint8_t {
  Circle,
  Oval,        // stadium: a rectangle with round ends on the shorter sides
  Rect,
  RoundRect,   // corners rounded by corner_ratio
  Octagon,     // a rectangle with its four corners cut at 45 degrees
  Custom,      // the outline in `outline`
};

struct Drill {
  double width = 0;    // a round hole when width == height, else a slot
  double height = 0;
  bool square = false; // the source asked for a square hole
};

struct Pad {
  std::string number;  // the pad's name, as connected to pins
  PadType type = PadType::Smd;
  PadShape shape = PadShape::Rect;
  Point at;            // the pad's anchor; the hole's centre when it has one
  double rotation = 0;
  double width = 0;    // before rotation
  double height = 0;
  double corner_ratio = 0;  // RoundRect: corner radius / smaller side, up to 0.5
  double chamfer_ratio = 0; // Octagon: corner cut / smaller side; 0 = regular octagon
  Polygon outline;     // Custom: relative to `at`, before rotation
  Point shape_offset;  // the copper shape's centre relative to `at`, before rotation
  std::optional<Drill> drill;
  bool bottom = false; // Smd: on the bottom side instead of the top
  bool mask = true;    // solder-mask opening
  bool paste = true;   // paste (Smd only)
  std::optional<double> mask_margin;   // mask expansion beyond the copper
  std::optional<double> paste_margin;  // paste expansion (negative shrinks)
  bool thermals = true;  // thermal relief when joined to a copper pour
};

// An area where copper or parts may not go.
struct Keepout {
  Polygon outline;
  bool top = true, bottom = true;  // sides it applies to
  bool no_tracks = true;
  bool no_vias = true;
  bool no_pads = false;
  bool no_pour = true;
  bool no_footprints = false;
};

// A feature of the source that the libraries written from the model
// cannot hold, for notes that give it as their reason. The module of the
// output format words it with the note's figures (GapFigures); each kind
// says which it uses, the others stay empty. Names and values are as the
// reader would put them into a reason of its own.
enum class Gap : std::uint8_t {
  None,  // the note's reason is in its own words
  // A text the source fills in where the part is placed, which no TextFill
  // stands for, on a board or in a schematic. value: the text.
  BoardPlaceholder,
  SchematicPlaceholder,
  // A pad of no size, so without copper, that pins connect to. value,
  // second: its width and height as written.
  PadOfNoSize,
  PinSwapLevel,        // a pin or unit in a group of swappable ones
  ManagedLibraryLink,  // value: an attribute that links to a managed library
  LibraryDescription,  // a description of the whole library
  // A layer whose role no Layer has: its items go to user layer `number`,
  // `shared` with further such layers.
  LayerWithoutRole,
  UnitAddLevel,  // value: how a unit is added to a design, when not after the others
  AnyPadRoute,   // a pin's pads of which any one may be routed
  FootprintLinkParameters,  // `number` parameters of the linked footprint's model
  FurtherFootprint,         // a footprint besides the linked one. value: the linked one
  NonFootprintModel,        // a model other than a footprint. value: its type ("SIM"; "" unknown)
  IeeeSymbol,               // a free IEEE symbol. value: its name
  SymbolImage,              // an image in a symbol
  FurtherDisplayModes,      // items of display modes after the normal one and one alternate
  // Marks of a pin no PinShape shows. value: the mark's name.
  PinInnerEdgeSymbol,  // inside the body's edge
  PinOuterEdgeSymbol,  // outside it
  PinIeeeSymbol,       // beside the pin
  ClockWithActiveLowOutput,  // a clock pin marked as an active-low output
  // Pins that show their names (numbers) while the symbol hides them, or
  // the other way round: `shown` is what the source does with them.
  PinNameVisibility,
  PinNumberVisibility,
  // A pin mapped to several pads. value: the further ones; second: the footprint.
  PinToFurtherPads,
  // A pin numbered after the pad it is mapped to. value: the pad; second: the footprint.
  PinNumberedAfterPad,
  PinParameter,  // value: the text of a pin's parameter
  // A hidden pin joined to a net other than its name. value: the net; second: the pin's name.
  HiddenPinNet,
};

// The source's values a Gap is worded with.
struct GapFigures {
  std::string value = {};
  std::string second = {};
  std::size_t number = 0;
  bool shown = false;
  bool shared = false;
  friend auto operator<=>(const GapFigures&, const GapFigures&) = default;
};

// What was not converted, or converted only approximately, and why.
struct Note {
  std::string item = {};    // the source item, as a person would find it: "<frame> at (1, 2)"
  std::string reason = {};  // why it is missing or approximated; empty for a gap
  bool approximated = false;  // converted, but not exactly (else left out)
  Gap gap = Gap::None;  // else the reason is a feature the output cannot hold
  GapFigures figures = {};
};

// Per part: what the source held, by kind of source element, and notes.
struct PartLog {
  std::map<std::string, std::size_t> source_items;
  std::vector<Note> notes;
};

// --- 3D bodies -------------------------------------------------------------

// A body drawn by a 3D model file. The model's own origin is placed at `at`
// (footprint coordinates), `z` above the board surface of the body's side,
// after turning it about its X, then Y, then Z axis (degrees, counter-
// clockwise looking down the axis).
struct ModelBody {
  std::string name;  // the model file's name as the source gives it
  std::optional<std::size_t> file;  // index into Library::model_files; none: not held
  Point at;
  double z = 0;
  double rotate_x = 0, rotate_y = 0, rotate_z = 0;
};

// A colour of a 3D body, 8 bits a channel; alpha 255 is opaque.
struct Colour {
  std::uint8_t r = 128, g = 128, b = 128, a = 255;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// A prism: the outline (footprint coordinates; curved edges allowed) from
// z_from to z_to above the board surface of the body's side.
struct ExtrudedBody {
  Polygon outline;
  double z_from = 0;
  double z_to = 0;
  Colour colour;
};

struct Body {
  std::variant<ModelBody, ExtrudedBody> shape;
  bool bottom = false;  // below the board: heights count down from its bottom surface
};

// The bytes of a 3D model a library holds, kept once however many bodies
// use it.
struct ModelFile {
  std::string name;   // as the source names it ("part.step")
  std::string bytes;  // the model as it was stored (STEP text)
};

struct Footprint {
  std::string source_name;  // the name in the source library
  std::string name;         // the output name: safe, unique (set by assign_names)
  std::string description;  // plain text
  std::string keywords;
  std::optional<double> height;  // the part's height above the board
  Field reference{.name = "Reference", .value = "", .visible = true, .at = {},
                  .layer = Layer::SilkTop, .style = {}};
  Field value{.name = "Value", .value = "", .visible = true, .at = {}, .layer = Layer::FabTop,
              .style = {}};
  std::vector<Field> fields;  // further properties
  std::vector<Pad> pads;
  std::vector<Graphic> graphics;
  std::vector<Text> texts;
  std::vector<Keepout> keepouts;
  // The source stores lengths in whole steps of this many millimetres: a
  // writer may drop digits finer than half a step (the source's rounding,
  // not the part's). 0: lengths are exact.
  double length_step = 0;
  std::vector<Body> bodies;
  PartLog log;
};

// --- Symbols ---------------------------------------------------------------

enum class PinType : std::uint8_t {
  Input,
  Output,
  Bidirectional,
  TriState,
  Passive,
  Free,           // not internally connected
  Unspecified,
  PowerIn,
  PowerOut,
  OpenCollector,
  OpenEmitter,
  NoConnect,
};

enum class PinShape : std::uint8_t {
  Line,
  Inverted,       // a dot (bubble) at the body
  Clock,
  InvertedClock,
  InputLow,
  ClockLow,
  OutputLow,
  FallingEdgeClock,
  NonLogic,
};

struct Pin {
  std::string name;
  std::vector<Overbar> name_overbars;
  std::string number;
  Point at;             // the connection point (the outer end)
  double angle = 0;     // direction from `at` towards the body: 0 = to the right
  double length = 2.54;
  PinType type = PinType::Passive;
  PinShape shape = PinShape::Line;
  bool visible = true;  // false: a hidden pin
  // This pin's name and number show where the symbol shows pin names and
  // numbers (see Symbol); false hides this pin's alone.
  bool name_visible = true;
  bool number_visible = true;
  int unit = 1;        // 1-based; 0 = common to every unit
  int body_style = 1;  // 1 normal, 2 alternate; 0 = both
};

struct SymbolGraphic {
  Graphic graphic;
  int unit = 1;        // as for Pin
  int body_style = 1;
};

struct SymbolText {
  Text text;
  int unit = 1;
  int body_style = 1;
};

// Where the symbol's footprint is: in the footprints of the same Library
// (EAGLE, IntLib), or a name in some other library.
struct FootprintLink {
  std::string name;     // the footprint's source name ("" when none)
  std::string library;  // another library's name; "" when unknown
  bool internal = false;  // names a Footprint of this Library (by source_name)
};

struct Symbol {
  std::string source_name;  // as the source names the part
  std::string name;         // the output name: unique (set by assign_names)
  std::string description;  // plain text
  std::string keywords;
  std::string datasheet;
  // The reference's value is the designator prefix ("U", "R").
  Field reference{.name = "Reference", .value = "U", .visible = true, .at = {},
                  .layer = Layer::FabTop, .style = {}};
  Field value{.name = "Value", .value = "", .visible = true, .at = {}, .layer = Layer::FabTop,
              .style = {}};
  FootprintLink footprint;
  // Further footprints the source lets the part take, for a user to switch
  // to (`footprint` is the one linked).
  std::vector<FootprintLink> other_footprints;
  std::vector<Field> fields;  // further properties (technology attributes, parameters)
  int unit_count = 1;
  std::vector<std::string> unit_names;  // per unit, may be empty
  bool units_interchangeable = false;
  bool has_alternate_body_style = false;
  bool power = false;  // a power symbol (global net label)
  // Pin names and numbers show or hide for the whole symbol; where they
  // show, a pin can still hide its own (Pin::name_visible, number_visible).
  bool pin_names_visible = true;
  bool pin_numbers_visible = true;
  double pin_name_offset = 0.508;   // names inside the body, this far from its edge; 0 = outside
  std::vector<Pin> pins;
  std::vector<SymbolGraphic> graphics;
  std::vector<SymbolText> texts;
  double length_step = 0;  // as for Footprint
  PartLog log;
};

// --- Designs ---------------------------------------------------------------

// A part of one of the libraries a design embeds, and the part of this
// Library it became: identical copies in several libraries become one part.
struct SourcePart {
  std::string kind;       // "footprint" or "symbol"
  std::string library;    // the embedded library's name
  std::string name;       // the part's name there
  std::string from;       // the design file it was taken from ("schematic", "board")
  std::size_t index = 0;  // into Library::footprints or Library::symbols
};

// A part placed in a design, and the parts of this Library it maps to.
struct Placement {
  std::string from;     // "schematic" or "board"
  std::string name;     // its designator ("R1")
  std::string library;  // the embedded library it came from
  // What the design says is placed, in its own words and order ("device
  // set", "device", "technology"; "package").
  std::vector<std::pair<std::string, std::string>> source;
  std::string value;
  std::optional<Point> at;  // where it sits on a board
  double rotation = 0;
  bool bottom = false;      // on the board's bottom side
  std::optional<std::size_t> symbol;     // into Library::symbols
  std::optional<std::size_t> footprint;  // into Library::footprints
};

// What a library read out of a design (rather than a library file) adds.
struct Design {
  std::vector<std::string> libraries;  // the embedded libraries, in file order
  std::vector<SourcePart> parts;       // every part of every embedded library
  std::vector<Placement> placements;   // in file order, the schematic's first
};

// --- Libraries -------------------------------------------------------------

// A part that could not be converted at all.
struct Failure {
  std::string kind;         // "footprint" or "symbol"
  std::string source_name;
  std::string reason;
};

struct Library {
  std::string format;  // the source format, for the report ("EAGLE 9.6.2", "Altium SchLib")
  std::vector<Footprint> footprints;
  std::vector<Symbol> symbols;
  std::vector<Failure> failures;
  std::vector<ModelFile> model_files;  // named by ModelBody::file
  std::vector<Note> notes;  // library-wide: unknown elements, layers left out
  std::map<std::string, std::size_t> source_items;  // library-wide counts by kind
  std::optional<Design> design;  // when the library was taken out of a design
};

// What a library's conversion left undone, as the report, the page and the
// result line count it: parts not converted, and the notes of the library
// and its parts by kind.
struct Totals {
  std::size_t failed = 0;
  std::size_t left_out = 0;
  std::size_t approximated = 0;
};

Totals library_totals(const Library& lib);

}  // namespace pinmorph::parts
