// A footprint: its name and properties from the Parameters stream (the
// storage's name is cut at 31 characters, the PATTERN parameter is not),
// then every primitive record of the Data stream.
#include "footprint.h"

#include <algorithm>
#include <cstdint>
#include <variant>

#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace altium_pcblib::library {

namespace {

// How many notes a footprint lists one by one (FootprintContext::note).
constexpr std::size_t kListedNotes = 8;
// One more note may be listed per this many bytes of records read, on top of kListedNotes: after
// 640 bytes of records, 8 + 640 / 64 = 18 notes.
constexpr std::size_t kBytesPerNote = 64;

// Decimal UTF-16 code units, comma-separated, as UTF-8; unpaired
// surrogates and numbers out of range become U+FFFD.
std::string decode_code_units(std::string_view list) {
  // Every field is collected before any is decoded, so that a high surrogate can be paired with
  // the unit after it.
  std::vector<std::uint32_t> units;
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t comma = list.find(',', pos);
    if (comma == std::string_view::npos) comma = list.size();
    const std::optional<std::int64_t> v =
        pinmorph::parse_i64(pinmorph::trim_white_space(list.substr(pos, comma - pos)));
    // Zero, negatives, values above 0xFFFF and fields that do not parse all become U+FFFD here, so
    // each comma-separated field yields exactly one unit.
    units.push_back(v && *v > 0 && *v <= 0xFFFF ? static_cast<std::uint32_t>(*v) : 0xFFFD);
    pos = comma + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t u = units[i];
    // A high surrogate followed by a low one makes one code point: 0xD83D then 0xDE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are used up.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      pinmorph::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
      continue;
    }
    // A surrogate left over, high without a low after it or low on its own, cannot be encoded and
    // becomes U+FFFD.
    if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
    pinmorph::append_utf8(out, u);
  }
  return out;
}

// Grows [lo, hi] to take in `p`.
void take_in(pinmorph::parts::Point& lo, pinmorph::parts::Point& hi, pinmorph::parts::Point p,
             double margin) {
  // Each point counts as a square of half-side `margin`, so a pad's or a stroke's extent is
  // included and not just its centre.
  lo = {std::min(lo.x, p.x - margin), std::min(lo.y, p.y - margin)};
  hi = {std::max(hi.x, p.x + margin), std::max(hi.y, p.y + margin)};
}

// Fields the source does not place go above (reference) and below (value)
// the pads and drawings, centred, so that they cover neither.
void place_unplaced_fields(FootprintContext& ctx) {
  if (ctx.has_reference && ctx.has_value) return;
  pinmorph::parts::Footprint& fp = ctx.fp;
  // The box starts at the origin, so it always contains (0, 0) even for a footprint with no pads
  // or drawings.
  pinmorph::parts::Point lo{0, 0}, hi{0, 0};
  for (const auto& p : fp.pads) take_in(lo, hi, p.at, std::max(p.width, p.height) / 2);
  for (const auto& g : fp.graphics) {
    if (const auto* l = std::get_if<pinmorph::parts::Line>(&g.shape)) {
      take_in(lo, hi, l->start, g.width / 2);
      take_in(lo, hi, l->end, g.width / 2);
    } else if (const auto* c = std::get_if<pinmorph::parts::Circle>(&g.shape)) {
      take_in(lo, hi, c->center, c->radius + g.width / 2);
    } else if (const auto* r = std::get_if<pinmorph::parts::Rect>(&g.shape)) {
      take_in(lo, hi, r->a, g.width / 2);
      take_in(lo, hi, r->b, g.width / 2);
    } else if (const auto* poly = std::get_if<pinmorph::parts::Polygon>(&g.shape)) {
      for (const auto& v : poly->vertices) take_in(lo, hi, v.at, g.width / 2);
    }
  }
  // Both fields share the box's horizontal middle. The reference sits one text size past the box's
  // high y, the value one past its low y: with hi.y 2 and size 1 the reference goes to y 3.
  const double x = (lo.x + hi.x) / 2;
  if (!ctx.has_reference) {
    fp.reference.at = {x, hi.y + fp.reference.style.size};
    fp.reference.style.h_align = pinmorph::parts::HAlign::Center;
  }
  if (!ctx.has_value) fp.value.at = {x, lo.y - fp.value.style.size};
}

// An unknown record type is counted and noted, and reading goes on with the next record.
void read_record(const Record& rec, FootprintContext& ctx) {
  switch (rec.type) {
    case record::kArc: return read_arc(rec, ctx);
    case record::kPad: return read_pad(rec, ctx);
    case record::kVia: return read_via(rec, ctx);
    case record::kTrack: return read_track(rec, ctx);
    case record::kText: return read_text(rec, ctx);
    case record::kFill: return read_fill(rec, ctx);
    case record::kRegion: return read_region(rec, ctx);
    case record::kBody: return read_body(rec, ctx);
    default:
      ctx.count("record type " + std::to_string(rec.type));
      ctx.note("record of type " + std::to_string(rec.type) + " at byte " +
                   std::to_string(rec.offset),
               "a primitive this reader does not know", false);
  }
}

}  // namespace

WideTexts parse_wide_strings(Bytes stream) {
  WideTexts out;
  constexpr std::string_view kKey = "ENCODEDTEXT";
  for (const auto& [key, value] : parse_param_block(stream)) {
    // Only keys that are longer than the prefix and start with it are taken. A suffix that is not
    // a number, as in "ENCODEDTEXTX", is skipped, while "ENCODEDTEXT12" gives index 12.
    if (key.size() <= kKey.size() || key.compare(0, kKey.size(), kKey) != 0) continue;
    if (std::optional<std::int64_t> index = pinmorph::parse_i64(std::string_view(key).substr(kKey.size())))
      out.emplace(*index, decode_code_units(value));
  }
  return out;
}

pinmorph::Result<pinmorph::parts::Footprint> read_footprint(
    const FootprintStreams& streams, const ModelNames& model_names,
    std::set<std::string>* layers_left_out) {
  pinmorph::Result<pinmorph::altium::PcbNameBlock> head =
      pinmorph::altium::read_pcb_name_block(streams.data);
  // A name block that cannot be read fails the whole footprint; later record errors only cut it
  // short.
  if (!head) return std::move(head).error();

  const Params params = parse_param_block(streams.parameters);
  const WideTexts wide = parse_wide_strings(streams.wide_strings);

  pinmorph::parts::Footprint fp;
  // The name is taken from PATTERN first, then from the name block's string, then from the storage
  // name.
  fp.source_name = std::string(param(params, "PATTERN"));
  if (fp.source_name.empty()) fp.source_name = pascal_string(head->block).value_or("");
  if (fp.source_name.empty()) fp.source_name = streams.storage_name;
  fp.description = std::string(param(params, "DESCRIPTION"));
  if (std::optional<double> height = parse_length(param(params, "HEIGHT")); height && *height > 0)
    fp.height = *height;
  fp.value.value = fp.source_name;
  fp.length_step = kPcbMmPerUnit;

  FootprintContext ctx{.fp = fp, .wide_texts = wide, .model_names = model_names,
                       .left_out_by_layer = {}, .via_pads = {},
                       .wide_text_budget = streams.wide_strings.size()};
  std::size_t pos = head->records_at;
  while (pos < streams.data.size()) {
    const pinmorph::Result<Record> rec = pinmorph::altium::next_pcb_record(streams.data, pos);
    // Real footprints give far fewer notes than one per 64 bytes of
    // records (a pad record alone takes over 150 bytes).
    ctx.note_allowance = kListedNotes + (pos - head->records_at) / kBytesPerNote;
    if (!rec) {
      ctx.note("primitives from byte " + std::to_string(pos),
               rec.error().message() + ": the rest of the footprint is left out", false);
      break;
    }
    read_record(*rec, ctx);
  }
  // Vias are numbered before copper is joined to pads, and the fields are placed last so that pads
  // added by the join count in the box.
  number_vias(ctx);
  join_copper_to_pads(ctx);
  place_unplaced_fields(ctx);
  // The notes from here on are one per layer at most.
  ctx.note_allowance = SIZE_MAX;
  for (const auto& [what, count] : ctx.left_out_by_layer) {
    if (layers_left_out) layers_left_out->insert(what.second);
    ctx.note(std::to_string(count) + " " + what.first + (count == 1 ? "" : "s") + " on " +
                 what.second,
             "the layer has no counterpart", false);
  }
  // This runs only when some notes went unlisted. Its last argument is true only when none of them
  // were left out.
  if (const std::size_t unlisted = ctx.unlisted_left_out + ctx.unlisted_approximated)
    ctx.note(std::to_string(unlisted) + " more item" + (unlisted == 1 ? "" : "s") + " (" +
                 std::to_string(ctx.unlisted_left_out) + " left out, " +
                 std::to_string(ctx.unlisted_approximated) + " approximated)",
             "not listed one by one: a footprint lists at most " + std::to_string(kListedNotes) +
                 " notes and one more per " + std::to_string(kBytesPerNote) +
                 " bytes of its records",
             ctx.unlisted_left_out == 0);
  return fp;
}

}  // namespace altium_pcblib::library
