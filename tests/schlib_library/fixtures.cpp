/*
 * Builds byte images of Altium schematic library pieces and prints parts of the model as short
 * strings for the tests to compare. raw_record frames every record, text and binary_pin fill it,
 * pin_stream builds the zlib side streams, component places a Data stream first in a CFB storage,
 * and library adds a FileHeader stream under "Root Entry" and serialises the whole. read and
 * symbol_of run the reader but report an error through EXPECT and hand back an empty model, so a
 * test goes on to its own checks. The show functions round numbers with num and look up enum names
 * by their integer value in fixed tables, so a printed name is right only while the table order
 * matches the enum.
 */
#include "fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

#include "altium_schlib_library.h"
#include "pinmorph/numbers.h"
#include "pinmorph/parts/kicad_limits.h"

namespace schlib_library_test {

namespace {

// Little-endian: the low byte goes first, so 0x1234 writes 34 12.
void put_u16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Byte i holds bits 8i to 8i+7, so the value is written little-endian.
void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length prefix is a single byte, so it can hold sizes up to 255.
void put_short_string(Bytes& out, std::string_view s) {
  out.push_back(static_cast<std::uint8_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// compressBound gives the worst-case output size for zlib. The buffer is then cut to the byte
// count that compress2 writes back into n. Level 9 is the strongest compression.
Bytes compress(const Bytes& in) {
  uLongf n = compressBound(static_cast<uLong>(in.size()));
  Bytes out(n);
  compress2(out.data(), &n, in.data(), static_cast<uLong>(in.size()), 9);
  out.resize(n);
  return out;
}

// Indexed by the integer value of the pin type, pin shape and fill enums.
const char* kTypes[] = {"input",    "output",  "bidirectional",  "tri_state",
                        "passive",  "free",    "unspecified",    "power_in",
                        "power_out", "open_collector", "open_emitter", "no_connect"};
const char* kShapes[] = {"line",       "inverted",   "clock",     "inverted_clock", "input_low",
                         "clock_low", "output_low", "edge_clock", "non_logic"};
const char* kFills[] = {"none", "solid", "background"};

// Prints "(x,y)" with each coordinate passed through num, for example "(2.54,0)".
std::string pt(parts::Point p) { return "(" + num(p.x) + "," + num(p.y) + ")"; }

// The unit and body style suffix that every printout ends with, for example " u1/1".
std::string where(int unit, int style) {
  return " u" + std::to_string(unit) + "/" + std::to_string(style);
}

}  // namespace

// The header is a 24-bit little-endian body length followed by the type byte. A body of 0x012345
// bytes gives 45 23 01 and then the type. Bits above 24 are dropped.
Bytes raw_record(const Bytes& body, std::uint8_t type) {
  Bytes out;
  put_u16(out, static_cast<std::uint16_t>(body.size()));
  out.push_back(static_cast<std::uint8_t>(body.size() >> 16));
  out.push_back(type);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The NUL is part of the body and is counted in its length: "|A=1" gives a body of 5 bytes.
Bytes text(std::string_view properties) {
  Bytes body(properties.begin(), properties.end());
  body.push_back(0);
  return raw_record(body, 0);
}

// Body layout: u32 kind 2, a zero byte, u16 owner part, five display and symbol bytes, then the
// description. After that come formal type 1, the electrical type and the conglomerate, then
// length, x and y as int16, a u32 colour of zero, name and designator. It ends with three empty
// short strings.
Bytes binary_pin_body(const BinaryPin& p) {
  Bytes b;
  put_u32(b, 2);
  b.push_back(0);
  put_u16(b, static_cast<std::uint16_t>(p.owner_part));
  for (std::uint8_t v : {p.display_mode, p.inner_edge, p.outer_edge, p.inner, p.outer}) b.push_back(v);
  put_short_string(b, p.description);
  b.push_back(1);  // formal type
  b.push_back(p.electrical);
  b.push_back(p.conglomerate);
  // The casts keep the two's-complement bits, so -10 is written as F6 FF.
  for (std::int16_t v : {p.length, p.x, p.y}) put_u16(b, static_cast<std::uint16_t>(v));
  put_u32(b, 0);  // colour
  put_short_string(b, p.name);
  put_short_string(b, p.designator);
  for (int i = 0; i < 3; ++i) put_short_string(b, "");
  return b;
}

// Binary records use type 1, text records use type 0.
Bytes binary_pin(const BinaryPin& pin) { return raw_record(binary_pin_body(pin), 1); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Copies the bytes as they are into a string, the form the CFB builder takes for stream contents.
std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The header record's Weight is the number of entries. Each entry is a type-1 record holding the
// byte 0xD0, the pin key as a short string, the u32 size of the compressed payload and then that
// payload.
Bytes pin_stream(std::string_view header,
                 const std::vector<std::pair<std::string, Bytes>>& entries) {
  Bytes out = text("|HEADER=" + std::string(header) + "|Weight=" + std::to_string(entries.size()));
  for (const auto& [pin, payload] : entries) {
    Bytes body{0xD0};
    put_short_string(body, pin);
    Bytes z = compress(payload);
    put_u32(body, static_cast<std::uint32_t>(z.size()));
    body.insert(body.end(), z.begin(), z.end());
    Bytes rec = raw_record(body, 1);
    out.insert(out.end(), rec.begin(), rec.end());
  }
  return out;
}

// Three int32 values written little-endian through their unsigned bits: x, y, then length.
Bytes fraction_payload(std::int32_t x, std::int32_t y, std::int32_t length) {
  Bytes out;
  for (std::int32_t v : {x, y, length}) put_u32(out, static_cast<std::uint32_t>(v));
  return out;
}

// Each char goes through uint8_t before widening, so a byte of 0x80 or above becomes 0x0080 to
// 0x00FF and is not sign-extended. The count is in bytes and includes `extra`: "AB" with no extra
// gives 4.
Bytes wide_text_payload(std::string_view text, const Bytes& extra) {
  Bytes wide;
  for (char c : text) put_u16(wide, static_cast<std::uint8_t>(c));
  wide.insert(wide.end(), extra.begin(), extra.end());
  Bytes out;
  put_u32(out, static_cast<std::uint32_t>(wide.size()));
  out.insert(out.end(), wide.begin(), wide.end());
  return out;
}

// The Data stream is put in front of any further streams given.
testsupport::CfbNode component(const std::string& storage, const Bytes& data,
                               std::vector<testsupport::CfbNode> streams) {
  streams.insert(streams.begin(), testsupport::cfb_stream("Data", str(data)));
  return testsupport::cfb_storage(storage, std::move(streams));
}

// FileHeader comes after the component storages, and all of them are children of the root storage.
std::vector<std::uint8_t> library(std::vector<testsupport::CfbNode> storages,
                                  std::string_view header) {
  storages.push_back(testsupport::cfb_stream("FileHeader", str(text(header))));
  return testsupport::build_cfb(testsupport::cfb_storage("Root Entry", std::move(storages))).bytes;
}

// On failure the test is marked failed and an empty Library comes back, so the calling test keeps
// running.
parts::Library read(const std::vector<std::uint8_t>& bytes) {
  pinmorph::Result<parts::Library> lib = altium_schlib::read_schlib_library(bytes);
  EXPECT_TRUE(lib.ok()) << (lib ? "" : lib.error().alternate());
  return lib ? std::move(*lib) : parts::Library{};
}

// The component record declares PartCount=2 ahead of `records`. If the library does not hold
// exactly one symbol, the test fails; with no symbol at all, a default Symbol is returned.
parts::Symbol symbol_of(const Bytes& records, std::vector<testsupport::CfbNode> streams) {
  parts::Library lib = read(library({component(
      "PART", concat({text("|RECORD=1|LibReference=PART|PartCount=2|"), records}),
      std::move(streams))}));
  EXPECT_EQ(lib.symbols.size(), 1u);
  return lib.symbols.empty() ? parts::Symbol{} : std::move(lib.symbols.front());
}

std::string num(double v) {
  double r = std::round(v * 10000) / 10000;
  if (r == 0) r = 0;
  return pinmorph::shortest(r);
}

// Picks the shape from the variant and prints its points. A rectangle's corner radius appears only
// when it is nonzero, and a vertex curve appears as "~" plus the value. A shape not listed here
// leaves the prefix empty.
std::string show(const parts::SymbolGraphic& sg) {
  const parts::Graphic& g = sg.graphic;
  std::string s;
  if (auto* l = std::get_if<parts::Line>(&g.shape)) {
    s = "line " + pt(l->start) + "-" + pt(l->end);
  } else if (auto* a = std::get_if<parts::Arc>(&g.shape)) {
    s = "arc " + pt(a->start) + "-" + pt(a->end) + " sweep " + num(a->sweep);
  } else if (auto* c = std::get_if<parts::Circle>(&g.shape)) {
    s = "circle " + pt(c->center) + " r" + num(c->radius);
  } else if (auto* r = std::get_if<parts::Rect>(&g.shape)) {
    s = "rect " + pt(r->a) + "-" + pt(r->b) + (r->corner_radius ? " r" + num(r->corner_radius) : "");
  } else if (auto* p = std::get_if<parts::Polygon>(&g.shape)) {
    s = p->closed ? "polygon" : "polyline";
    for (const parts::Vertex& v : p->vertices)
      s += " " + pt(v.at) + (v.curve ? "~" + num(v.curve) : "");
  } else if (auto* bz = std::get_if<parts::Bezier>(&g.shape)) {
    s = "bezier " + pt(bz->p0) + pt(bz->p1) + pt(bz->p2) + pt(bz->p3);
  } else if (auto* e = std::get_if<parts::Ellipse>(&g.shape)) {
    s = "ellipse " + pt(e->center) + " " + num(e->radius_x) + "x" + num(e->radius_y) + " from " +
        num(e->start_angle) + " sweep " + num(e->sweep);
  }
  return s + " w" + num(g.width) + " fill " + kFills[static_cast<int>(g.fill)] +
         where(sg.unit, sg.body_style);
}

// Overbars print as half-open [begin,end) ranges right after the quoted name. A hidden pin gets "
// hidden".
std::string show(const parts::Pin& p) {
  std::string bars;
  for (const parts::Overbar& o : p.name_overbars)
    bars += "[" + std::to_string(o.begin) + "," + std::to_string(o.end) + ")";
  return "pin " + p.number + " '" + p.name + "'" + bars + " at " + pt(p.at) + " a" +
         num(p.angle) + " len" + num(p.length) + " " + kTypes[static_cast<int>(p.type)] + " " +
         kShapes[static_cast<int>(p.shape)] + (p.visible ? "" : " hidden") +
         where(p.unit, p.body_style);
}

namespace {

// Horizontal and vertical alignment names are looked up by enum value. Bold and italic appear only
// when set.
std::string style(const parts::TextStyle& s) {
  static const char* h[] = {"left", "center", "right"};
  static const char* v[] = {"bottom", "center", "top"};
  return " size" + num(s.size) + " rot" + num(s.rotation) + " " + h[static_cast<int>(s.h_align)] +
         "/" + v[static_cast<int>(s.v_align)] + (s.bold ? " bold" : "") +
         (s.italic ? " italic" : "");
}

}  // namespace

std::string show(const parts::SymbolText& t) {
  return "text '" + t.text.text + "' at " + pt(t.text.at) + style(t.text.style) +
         where(t.unit, t.body_style);
}

std::string show(const parts::Field& f) {
  return f.name + "='" + f.value + "' at " + pt(f.at) + style(f.style) +
         (f.visible ? "" : " hidden");
}

// Maps show over the graphics and keeps their order.
std::vector<std::string> shown(const std::vector<parts::SymbolGraphic>& gs) {
  std::vector<std::string> out;
  for (const parts::SymbolGraphic& g : gs) out.push_back(show(g));
  return out;
}

// "~ " marks an item that was approximated and "- " one that was left out. The reason text comes
// from parts::shown_reason.
std::vector<std::string> notes(const parts::Symbol& s) {
  std::vector<std::string> out;
  for (const parts::Note& n : s.log.notes)
    out.push_back(std::string(n.approximated ? "~ " : "- ") + n.item + ": " +
                  parts::shown_reason(n));
  return out;
}

}  // namespace schlib_library_test
