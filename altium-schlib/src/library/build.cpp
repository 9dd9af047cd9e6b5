#include "build.h"

#include <algorithm>
#include <cmath>

#include "pinmorph/numbers.h"

namespace altium_schlib::detail {

namespace {

// Notes kept per symbol; a hostile component of a million broken records
// gets this many and a count of the rest (fewer for a small one:
// note_allowance).
constexpr std::size_t kMaxNotes = 500;
constexpr std::size_t kListedNotes = 8;
constexpr std::size_t kBytesPerNote = 64;

// The most units a component may have; part numbers beyond it are refused.
constexpr int kMaxUnits = 1024;

// LINEWIDTH 0..3: smallest, small, medium, large. Small, the usual one,
// is KiCad's usual symbol line (6 mil); medium and large are three and five
// times that, as Altium draws them.
constexpr double kLineWidths[] = {0, 0.1524, 0.4572, 0.762};

// Altium colours are 0x00BBGGRR.
double luminance(std::int64_t colour) {
  const auto c = static_cast<std::uint32_t>(colour);
  const double r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255;
}

}  // namespace

std::int64_t record_kind(const SchRecord& r) {
  if (r.type != kSchTextRecord) {
    if (r.body.size() < 4) return -1;
    return r.body[0] | (r.body[1] << 8) | (r.body[2] << 16) | (std::int64_t{r.body[3]} << 24);
  }
  // The first property named RECORD, as a parse would find it.
  std::string_view body(reinterpret_cast<const char*>(r.body.data()), r.body.size());
  while (!body.empty() && body.back() == '\0') body.remove_suffix(1);
  constexpr std::string_view kKey = "RECORD=";
  for (std::size_t start = 0; start <= body.size();) {
    std::size_t bar = body.find('|', start);
    if (bar == std::string_view::npos) bar = body.size();
    std::string_view part = body.substr(start, bar - start);
    start = bar + 1;
    if (part.size() < kKey.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < kKey.size() && match; ++i) {
      const char c = part[i] >= 'a' && part[i] <= 'z' ? static_cast<char>(part[i] - 32) : part[i];
      match = c == kKey[i];
    }
    if (!match) continue;
    Properties one = parse_properties(part);
    Fields f{one, {}};
    return integer(f, "RECORD", -1);
  }
  return -1;
}

Properties properties_of(const SchRecord& r) {
  if (r.type != kSchTextRecord) return {};
  return parse_properties(std::string_view(reinterpret_cast<const char*>(r.body.data()), r.body.size()));
}

std::size_t note_allowance(std::size_t data_size) {
  return std::min(kMaxNotes, kListedNotes + data_size / kBytesPerNote);
}

void note(Build& b, parts::Note note) {
  if (b.symbol.log.notes.size() >= b.note_allowance) {
    ++b.notes_dropped;
    return;
  }
  b.symbol.log.notes.push_back(std::move(note));
}

void left_out(Build& b, std::string item, std::string reason) {
  note(b, {.item = std::move(item), .reason = std::move(reason), .approximated = false});
}

void approximated(Build& b, std::string item, std::string reason) {
  note(b, {.item = std::move(item), .reason = std::move(reason), .approximated = true});
}

void left_out(Build& b, std::string item, parts::Gap gap, parts::GapFigures figures) {
  note(b, {.item = std::move(item), .approximated = false, .gap = gap,
           .figures = std::move(figures)});
}

void approximated(Build& b, std::string item, parts::Gap gap, parts::GapFigures figures) {
  note(b, {.item = std::move(item), .approximated = true, .gap = gap,
           .figures = std::move(figures)});
}

void count(Build& b, const std::string& kind) { ++b.symbol.log.source_items[kind]; }

std::string describe(std::string_view kind, const Item& item) {
  return std::string(kind) + " (record " + std::to_string(item.record->index) + ")";
}

std::optional<Placement> place(Build& b, std::int64_t owner_part, std::int64_t display_mode,
                               const std::string& item) {
  Placement p;
  if (display_mode == 1) {
    p.body_style = 2;
  } else if (display_mode != 0) {
    ++b.other_display_modes[display_mode];
    return std::nullopt;
  }
  if (owner_part > kMaxUnits) {
    left_out(b, item, "it belongs to part " + std::to_string(owner_part) +
                          ", beyond any real component's part count");
    return std::nullopt;
  }
  if (owner_part > b.symbol.unit_count) {
    approximated(b, item,
                 "it belongs to part " + std::to_string(owner_part) + " of a component of " +
                     std::to_string(b.declared_units) + " part(s); units were added up to it");
    b.symbol.unit_count = static_cast<int>(owner_part);
  }
  if (p.body_style == 2) b.symbol.has_alternate_body_style = true;
  // Part 0 (and -1, the component's own) is common to all parts.
  p.unit = owner_part > 0 ? static_cast<int>(owner_part) : 0;
  return p;
}

std::optional<Placement> place(Build& b, Fields& f, const std::string& item) {
  const std::int64_t owner = integer(f, "OWNERPARTID");
  const std::int64_t mode = integer(f, "OWNERPARTDISPLAYMODE");
  return place(b, owner, mode, item);
}

namespace {

// Reads with a Fields of its own, whose problems become cosmetic ones.
template <class Read>
auto cosmetic(Fields& f, Read read) {
  Fields local{f.props, {}};
  auto v = read(local);
  f.cosmetic.insert(f.cosmetic.end(), local.problems.begin(), local.problems.end());
  return v;
}

}  // namespace

void note_cosmetic(Build& b, const Fields& f, const std::string& item) {
  for (const std::string& p : f.cosmetic) approximated(b, item, p + "; the default is used");
}

double line_width(Fields& f) {
  // A width that does not read is taken as small, Altium's usual one.
  const std::int64_t w = cosmetic(f, [](Fields& l) {
    const std::int64_t v = integer(l, "LINEWIDTH");
    return l.problems.empty() ? v : 1;
  });
  return kLineWidths[std::clamp<std::int64_t>(w, 0, 3)];
}

parts::Fill fill(Fields& f) {
  if (!flag(f, "ISSOLID")) return parts::Fill::None;
  const std::int64_t area = cosmetic(f, [](Fields& l) { return integer(l, "AREACOLOR"); });
  // KiCad fills with the outline's colour or with the body colour: dark
  // fills (arrow heads, dots) take the outline's, light ones (the usual pale
  // yellow body) the body colour.
  return luminance(area) < 0.5 ? parts::Fill::Solid : parts::Fill::Background;
}

parts::TextStyle text_style(const Build& b, Fields& f) {
  return cosmetic(f, [&](Fields& l) {
    parts::TextStyle s;
    const Font fnt = font(b.fonts, integer(l, "FONTID", 1));
    s.size = fnt.height;
    s.bold = fnt.bold;
    s.italic = fnt.italic;
    s.rotation = static_cast<double>(((integer(l, "ORIENTATION") % 4) + 4) % 4) * 90;
    // JUSTIFICATION 0..8: bottom, centre, top rows of left, centre, right.
    const std::int64_t j = std::clamp<std::int64_t>(integer(l, "JUSTIFICATION"), 0, 8);
    static constexpr parts::HAlign kH[] = {parts::HAlign::Left, parts::HAlign::Center,
                                           parts::HAlign::Right};
    static constexpr parts::VAlign kV[] = {parts::VAlign::Bottom, parts::VAlign::Center,
                                           parts::VAlign::Top};
    s.h_align = kH[j % 3];
    s.v_align = kV[j / 3];
    // A mirrored text reads normally but hangs from the other side of its
    // anchor.
    if (flag(l, "ISMIRRORED") && s.h_align != parts::HAlign::Center)
      s.h_align = s.h_align == parts::HAlign::Left ? parts::HAlign::Right : parts::HAlign::Left;
    return s;
  });
}

std::string num(double v) {
  double r = std::round(v * 10000) / 10000;
  if (r == 0) r = 0;  // no "-0"
  return pinmorph::shortest(r);
}

}  // namespace altium_schlib::detail
