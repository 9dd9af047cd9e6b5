// The pieces of KiCad's S-expression text that both writers of the part
// model use: numbers, quoted strings, text markup, layer names.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/parts/model.h"

namespace pinmorph::parts {

// A length or coordinate: rounded to 1e-6 mm (KiCad's internal unit is
// 1e-6 mm), shortest form, never "-0"; a value that is not finite is 0.
// While a LengthStep of a micrometre or more is in force on the thread, the
// shortest decimal within half that step instead.
std::string kicad_number(double value);

// The step (mm) in which the part being written stores its lengths, for
// kicad_number on this thread while it lives; the one before comes back
// after it. A step below a micrometre changes nothing.
class LengthStep {
 public:
  explicit LengthStep(double step);
  ~LengthStep();
  LengthStep(const LengthStep&) = delete;
  LengthStep& operator=(const LengthStep&) = delete;

 private:
  double previous_;
};

// An angle in degrees, reduced to [0, 360) and rounded like a length.
std::string kicad_angle(double degrees);

// `text` as a double-quoted KiCad string: quotes and backslashes escaped,
// line breaks written \n and \r as KiCad's reader expects, and invalid UTF-8
// replaced.
std::string kicad_quoted(std::string_view text);

// `text` with its overbar spans written in KiCad's markup "~{...}". Spans
// out of range or overlapping an earlier one are dropped.
std::string overbar_markup(std::string_view text, const std::vector<Overbar>& overbars);

// The text variable by which KiCad fills in `fill` ("${REFERENCE}"); empty
// for TextFill::None.
std::string_view kicad_text_variable(TextFill fill);

// What a text item holds in KiCad's files: its variable when the
// application fills it in, else its letters with their overbars.
std::string kicad_text(const Text& text);

// The mid point by which KiCad gives the arc from `start` to `end` turning
// `sweep` degrees; none when the arc is better written as its chord: no
// single circle, a bulge below the output's resolution, or a centre beyond
// the reach of KiCad's coordinates.
std::optional<Point> kicad_arc_mid(Point start, Point end, double sweep);

// The names under which `fields` are written next to the properties named
// `reserved`: a field keeps its name unless KiCad gives it a meaning of its
// own or an earlier one has it, ignoring ASCII case (KiCad would merge the
// two); those get "_2", "_3"... appended. An empty name becomes "Field".
std::vector<std::string> kicad_field_names(const std::vector<Field>& fields,
                                           std::initializer_list<std::string_view> reserved);

// The KiCad board layer that plays the role of `layer`.
std::string_view kicad_layer(Layer layer);

// The justify tokens (" left", " top", " mirror"...) of an alignment, each
// with a leading space; empty when centred both ways and not mirrored.
std::string kicad_justify(HAlign h, VAlign v, bool mirror);

}  // namespace pinmorph::parts
