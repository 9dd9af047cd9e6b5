/*
 * Turns model values into the tokens of KiCad's S-expression text: lengths and angles rounded to
 * micrometres, strings quoted and escaped after any invalid UTF-8 is replaced, overbar spans as
 * "~{...}", text variables, arc mid points, field names and layer names. A thread-local step, set
 * by LengthStep, changes how kicad_number rounds lengths but does not affect kicad_angle. Each
 * LengthStep restores the step that was in force before it, so LengthSteps on one thread must end
 * in the reverse order of their creation.
 */
#include "pinmorph/parts/kicad_format.h"

#include <array>
#include <cmath>
#include <set>

#include "pinmorph/parts/geometry.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"
#include "suffixed_names.h"

namespace pinmorph::parts {

namespace {

// Beyond this magnitude a double holds no micrometre digits to round.
constexpr double kRoundLimit = 1e9;

// A value that is not finite becomes 0, and a magnitude at or above 1e9 is left unrounded. For
// example, 1.2345678 becomes 1.234568, and -0.0000004 rounds to -0, which the comparison turns
// into a plain 0.
double round_to_micrometre(double value) {
  if (!std::isfinite(value)) return 0;
  if (std::abs(value) < kRoundLimit) value = std::round(value * 1e6) / 1e6;
  return value == 0 ? 0 : value;  // -0 becomes 0
}

// Every Layer, in enum order, with its KiCad name.
constexpr std::array<std::pair<Layer, std::string_view>, 29> kLayers{{
    {Layer::CopperTop, "F.Cu"},         {Layer::CopperBottom, "B.Cu"},
    {Layer::SilkTop, "F.SilkS"},        {Layer::SilkBottom, "B.SilkS"},
    {Layer::FabTop, "F.Fab"},           {Layer::FabBottom, "B.Fab"},
    {Layer::CourtyardTop, "F.CrtYd"},   {Layer::CourtyardBottom, "B.CrtYd"},
    {Layer::MaskTop, "F.Mask"},         {Layer::MaskBottom, "B.Mask"},
    {Layer::PasteTop, "F.Paste"},       {Layer::PasteBottom, "B.Paste"},
    {Layer::GlueTop, "F.Adhes"},        {Layer::GlueBottom, "B.Adhes"},
    {Layer::Outline, "Edge.Cuts"},      {Layer::Margin, "Margin"},
    {Layer::Drawings, "Dwgs.User"},     {Layer::Comments, "Cmts.User"},
    {Layer::Eco1, "Eco1.User"},         {Layer::Eco2, "Eco2.User"},
    {Layer::User1, "User.1"},           {Layer::User2, "User.2"},
    {Layer::User3, "User.3"},           {Layer::User4, "User.4"},
    {Layer::User5, "User.5"},           {Layer::User6, "User.6"},
    {Layer::User7, "User.7"},           {Layer::User8, "User.8"},
    {Layer::User9, "User.9"},
}};

// kicad_layer indexes kLayers by the enum's value, so each entry must sit at the index of its own
// Layer; the static_assert stops the build if the table is reordered or an entry is skipped.
constexpr bool layers_in_enum_order() {
  for (std::size_t i = 0; i < kLayers.size(); ++i)
    if (static_cast<std::size_t>(kLayers[i].first) != i) return false;
  return true;
}
static_assert(layers_in_enum_order());

// The step of the part being written (LengthStep); 0 for none.
thread_local double current_step = 0;

}  // namespace

// The step in force is saved for the destructor. A step that is not finite or is below 1e-6 is
// stored as 0, which kicad_number reads as "no step".
LengthStep::LengthStep(double step) : previous_(current_step) {
  current_step = std::isfinite(step) && step >= 1e-6 ? step : 0;
}

// Puts back the step saved at construction, so a LengthStep made inside another leaves the outer
// one in force when it ends.
LengthStep::~LengthStep() { current_step = previous_; }

// With a step in force, a finite value below 1e9 is written as the shortest decimal within half
// the step. Any other value, or any value when no step is set, takes the micrometre rounding path.
std::string kicad_number(double value) {
  if (current_step > 0 && std::isfinite(value) && std::abs(value) < kRoundLimit)
    return shortest_within(value, current_step / 2);
  return shortest(round_to_micrometre(value));
}

// fmod keeps the sign of its input, so a negative remainder is shifted up: -90 gives 270. A value
// just under 360, such as 359.9999999, rounds to 360 and is written as 0, which keeps every result
// below 360.
std::string kicad_angle(double degrees) {
  if (!std::isfinite(degrees)) return "0";
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360;
  a = round_to_micrometre(a);
  return shortest(a >= 360 ? 0 : a);
}

namespace {

// What a character of valid UTF-8 becomes inside a KiCad string: itself
// (nullptr), an escape, or nothing (a NUL, at which KiCad's strings end).
const char* kicad_escape_of(char c) {
  // A NUL maps to an empty escape, so it is dropped from the string rather than ending it.
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\0': return "";
    default: return nullptr;
  }
}

// Runs of plain characters are copied whole: names and values are mostly
// plain, and every one the writers put out passes here.
void append_quoted_valid(std::string& out, std::string_view valid) {
  // The reserve covers the text and its two quotes; escapes can still make the string grow beyond
  // that.
  out.reserve(out.size() + valid.size() + 2);
  out += '"';
  std::size_t plain = 0;
  // `plain` marks the start of the run not yet copied. For a"b, the loop copies "a", writes \",
  // and moves `plain` to 2, so the tail "b" is copied after the loop.
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const char* escape = kicad_escape_of(valid[i]);
    if (!escape) continue;
    out.append(valid.substr(plain, i - plain));
    out += escape;
    plain = i + 1;
  }
  out.append(valid.substr(plain));
  out += '"';
}

}  // namespace

std::string kicad_quoted(std::string_view text) {
  std::string out;
  // Only text that fails the UTF-8 check goes through lossy decoding; valid text is quoted as it
  // stands.
  if (is_valid_utf8(text))
    append_quoted_valid(out, text);
  else
    append_quoted_valid(out, decode_utf8_lossy(text));
  return out;
}

// Bar offsets are byte positions in `text`, and bars must come in increasing order. With "RESET"
// and a bar [0,5), the result is "~{RESET}". The reserve allows three bytes per bar for "~{" and
// "}".
std::string overbar_markup(std::string_view text, const std::vector<Overbar>& overbars) {
  std::string out;
  out.reserve(text.size() + 3 * overbars.size());
  std::size_t done = 0;
  for (const Overbar& bar : overbars) {
    // A bar is skipped if it starts before the end of the last bar written, is empty or reversed,
    // or runs past the text's end.
    if (bar.begin < done || bar.begin >= bar.end || bar.end > text.size()) continue;
    append(out, text.substr(done, bar.begin - done), "~{",
           text.substr(bar.begin, bar.end - bar.begin), "}");
    done = bar.end;
  }
  out += text.substr(done);
  return out;
}

// TextFill::None leaves the switch and returns an empty view.
std::string_view kicad_text_variable(TextFill fill) {
  switch (fill) {
    case TextFill::None: break;
    case TextFill::Reference: return "${REFERENCE}";
    case TextFill::Value: return "${VALUE}";
    case TextFill::Unit: return "${UNIT}";
    case TextFill::SheetNumber: return "${#}";
    case TextFill::SheetCount: return "${##}";
    case TextFill::SheetOfCount: return "${#}/${##}";
    case TextFill::SheetTitle: return "${TITLE}";
    case TextFill::FileName: return "${FILENAME}";
    case TextFill::ProjectName: return "${PROJECTNAME}";
    case TextFill::Date: return "${ISSUE_DATE}";
    case TextFill::PlotDate: return "${CURRENT_DATE}";
  }
  return {};
}

std::string kicad_text(const Text& text) {
  if (text.fill != TextFill::None) return std::string(kicad_text_variable(text.fill));
  return overbar_markup(text.text, text.overbars);
}

// kMaxRadius is in millimetres, so the limit is 1 m. kMinBulge means an arc whose mid point lies
// within a micrometre of its chord's midpoint is written as that chord. An arc for which
// arc_geometry finds no circle is also written as a chord.
std::optional<Point> kicad_arc_mid(Point start, Point end, double sweep) {
  // KiCad holds board coordinates as 32-bit nanometres, about 2 m either
  // way: a centre must stay well inside that.
  constexpr double kMaxRadius = 1000;
  constexpr double kMinBulge = 1e-6;
  const std::optional<ArcGeometry> arc = arc_geometry(start, end, sweep);
  if (!arc || arc->radius > kMaxRadius) return std::nullopt;
  const Point half{(start.x + end.x) / 2, (start.y + end.y) / 2};
  if (distance(arc->mid, half) < kMinBulge) return std::nullopt;
  return arc->mid;
}

std::vector<std::string> kicad_field_names(const std::vector<Field>& fields,
                                           std::initializer_list<std::string_view> reserved) {
  // The reserved names are claimed first, so any field named like one of them is renamed instead
  // of shadowing it.
  SuffixedNames taken;
  for (std::string_view name : reserved) taken.reserve(name);
  std::vector<std::string> names;
  names.reserve(fields.size());
  // Exactly one name is pushed per field, in the fields' order, so callers can index `names` in
  // step with `fields`.
  for (const Field& field : fields) names.push_back(taken.claim(field.name.empty() ? "Field" : field.name));
  return names;
}

std::string_view kicad_layer(Layer layer) {
  const auto i = static_cast<std::size_t>(layer);
  // An enum value beyond the table falls back to Dwgs.User instead of reading out of range.
  return i < kLayers.size() ? kLayers[i].second : "Dwgs.User";
}

// HAlign::Center and VAlign::Center add no token, so a text that is centred both ways and not
// mirrored gives an empty string.
std::string kicad_justify(HAlign h, VAlign v, bool mirror) {
  std::string out;
  if (h == HAlign::Left) out += " left";
  if (h == HAlign::Right) out += " right";
  if (v == VAlign::Top) out += " top";
  if (v == VAlign::Bottom) out += " bottom";
  if (mirror) out += " mirror";
  return out;
}

}  // namespace pinmorph::parts
