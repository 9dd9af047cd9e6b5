// PcbLib reader: every footprint storage's Data stream is decoded into a
// footprint object holding its pads; the footprint with the most pads is
// returned, the others ride along under "_alternates".
//
// A Data stream is a name block and primitive records, framed as
// pinmorph/altium/records.h reads them. Only pad records are decoded; every
// other primitive is stepped over by its framing.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "altium_pcblib.h"
#include "footprint.h"
#include "pinmorph/altium/container.h"
#include "pinmorph/altium/cursor.h"
#include "pinmorph/altium/records.h"
#include "pinmorph/bytes.h"
#include "pinmorph/cfb.h"
#include "pinmorph/fileio.h"
#include "pinmorph/text.h"

namespace altium_pcblib {

namespace {

using json = nlohmann::json;
using Bytes = std::span<const std::uint8_t>;

namespace geom = pinmorph::altium::pad_geometry;
using pinmorph::altium::kPcbMmPerUnit;

// Rounds half away from zero to 10^-decimals (1e6 or 1e4 as `scale`).
double round_to(double v, double scale) { return std::round(v * scale) / scale; }

std::string decode_text(Bytes bytes) { return pinmorph::decode_utf8_lossy(bytes); }

// Sub-block 0 of a pad: a length byte m, then m bytes of designator, cut
// at the first zero byte. "?" when the block is empty or m does not fit.
std::string pad_designator(Bytes block) {
  if (block.empty() || block[0] >= block.size()) return "?";
  Bytes text = block.subspan(1, block[0]);
  auto zero = std::find(text.begin(), text.end(), std::uint8_t{0});
  return decode_text(text.first(static_cast<std::size_t>(zero - text.begin())));
}

// Decodes a pad record from its six sub-blocks; nothing when the geometry
// block is too short to hold the shape byte.
std::optional<Pad> decode_pad(const pinmorph::altium::PcbRecord& rec) {
  using pinmorph::altium::read_at;
  const Bytes g = rec.blocks[4];
  pinmorph::altium::Cursor c{g};
  const double x = read_at<std::int32_t>(c, geom::kX) * kPcbMmPerUnit;
  const double y = read_at<std::int32_t>(c, geom::kY) * -kPcbMmPerUnit;
  const double w = read_at<std::uint32_t>(c, geom::kTopSize) * kPcbMmPerUnit;
  const double h = read_at<std::uint32_t>(c, geom::kTopSize + 4) * kPcbMmPerUnit;
  const double hole = read_at<std::uint32_t>(c, geom::kHole) * kPcbMmPerUnit;
  const std::uint8_t shape = read_at<std::uint8_t>(c, geom::kTopShape);
  const std::uint8_t layer = read_at<std::uint8_t>(c, geom::kLayer);
  if (!ok(c)) return std::nullopt;

  // Older blocks stop before the rotation; garbage angles are dropped.
  double rotation = 0;
  if (g.size() >= geom::kWithRotation) {
    double r = read_at<double>(c, geom::kRotation);
    if (std::isfinite(r) && std::fabs(r) < 360.000001) rotation = r;
  }

  Pad pad;
  pad.number = pad_designator(rec.blocks[0]);
  if (shape == pinmorph::altium::pad_shape::kRound)
    pad.shape = std::fabs(w - h) < 0.001 ? PadShape::Circle : PadShape::Oval;
  else if (shape == pinmorph::altium::pad_shape::kRoundRect)
    pad.shape = PadShape::RoundRect;
  pad.layer = layer;
  pad.x = round_to(x, 1e6);
  pad.y = round_to(y, 1e6);
  pad.rotation = round_to(rotation, 1e4);
  pad.width = round_to(w, 1e6);
  pad.height = round_to(h, 1e6);
  pad.hole = hole;
  return pad;
}

// Decodes the footprint of one Data stream. A record with an unknown type
// byte or a sub-block running past the end ends the scan; the pads found
// before it are kept. The messages are this reader's own.
pinmorph::Result<Footprint> decode_footprint_data(Bytes d) {
  pinmorph::Result<pinmorph::altium::PcbNameBlock> head = pinmorph::altium::read_pcb_name_block(d);
  if (!head)
    return pinmorph::Error(d.size() < 4 ? "stream too short (" + std::to_string(d.size()) + " bytes)"
                                        : "footprint name block overruns stream");

  Footprint fp;
  const Bytes name = head->block;
  if (!name.empty() && name[0] < name.size()) fp.name = decode_text(name.subspan(1, name[0]));

  std::size_t pos = head->records_at;
  while (pos < d.size()) {
    pinmorph::Result<pinmorph::altium::PcbRecord> rec = pinmorph::altium::next_pcb_record(d, pos);
    if (!rec) break;
    if (rec->type == pinmorph::altium::pcb_record::kPad)
      if (std::optional<Pad> pad = decode_pad(*rec)) fp.pads.push_back(std::move(*pad));
  }
  return fp;
}

json pad_json(const Pad& p) {
  const bool thru_hole = p.hole != 0;
  const std::string type = thru_hole ? "thru_hole" : "smd";
  json layers = json::array();
  for (std::string& layer : altium_layers_for_pad(p.layer, type)) layers.push_back(std::move(layer));

  json pad = json::object();
  pad["number"] = p.number;
  pad["type"] = type;
  pad["shape"] = pad_shape_name(p.shape);
  pad["at"] = json::array({p.x, p.y, p.rotation});
  pad["size"] = json::array({p.width, p.height});
  pad["layers"] = std::move(layers);
  pad["drill"] = thru_hole ? json{{"diameter", p.hole}, {"shape", "circle"}} : json(nullptr);
  return pad;
}

json footprint_json(const Footprint& fp) {
  json pads = json::array();
  for (const Pad& pad : fp.pads) pads.push_back(pad_json(pad));
  json out = json::object();
  out["module_name"] = fp.name;
  out["pad_count"] = static_cast<std::uint64_t>(fp.pads.size());
  out["pads"] = std::move(pads);
  out["silk_markers"] = json::array();
  out["pin1_silk"] = json{{"found", true}};
  return out;
}

json placeholder_footprint(std::string_view storage_name, const pinmorph::Error& error) {
  json fp = footprint_json(Footprint{.name = std::string(storage_name), .pads = {}});
  fp["_source"] = "altium_pcblib";
  fp["_parse_error"] = error.message();
  return fp;
}

// Decodes the Data stream of every footprint storage in listing order and
// hands each footprint to `take(storage_name, footprint)`, the footprint
// being the decoding error when the stream is too short for its name
// block. Storages whose Data stream cannot be opened or read are skipped.
// One stream is held at a time; the compound-file reader gives every
// sector to one stream only, and each storage is visited through its own
// directory entry (names may repeat), so the streams read add up to at
// most the file's size. Fails when the bytes are no library or hold no
// footprint storage.
template <class Take>
std::optional<pinmorph::Error> for_each_footprint(Bytes bytes, Take&& take) {
  std::vector<std::uint8_t> padded;
  pinmorph::Result<pinmorph::cfb::File> file = pinmorph::altium::open_container(bytes, padded);
  if (!file) return std::move(file).error();

  const std::vector<pinmorph::cfb::Entry> parts = pinmorph::altium::part_storages(*file);
  if (parts.empty()) return pinmorph::Error("no footprint storages found in PcbLib");
  for (const pinmorph::cfb::Entry& part : parts) {
    pinmorph::Result<pinmorph::cfb::Stream> stream =
        pinmorph::cfb::open_child_stream(*file, part.id, "Data");
    if (!stream) continue;
    pinmorph::Result<std::string> data = pinmorph::cfb::read_stream(*file, *stream);
    if (!data) continue;
    take(part.name, decode_footprint_data(pinmorph::byte_span(*data)));
  }
  return std::nullopt;
}

constexpr std::string_view kNoFootprint = "no parseable footprints in PcbLib";

}  // namespace

pinmorph::Result<json> parse_altium_pcblib_path(const std::string& path) {
  pinmorph::Result<std::string> bytes = pinmorph::read_file(path);
  if (!bytes)
    return std::move(bytes).error().context("read .PcbLib: " + pinmorph::display_path(path));
  return parse_altium_pcblib_bytes(pinmorph::byte_span(*bytes));
}

pinmorph::Result<json> parse_altium_pcblib_bytes(Bytes bytes) {
  std::vector<json> footprints;
  std::vector<std::uint64_t> counts;
  std::optional<pinmorph::Error> failed =
      for_each_footprint(bytes, [&](std::string_view storage, pinmorph::Result<Footprint> fp) {
        counts.push_back(fp ? fp->pads.size() : 0);
        footprints.push_back(fp ? footprint_json(*fp) : placeholder_footprint(storage, fp.error()));
      });
  if (failed) return std::move(*failed);
  if (footprints.empty()) return pinmorph::Error(std::string(kNoFootprint));

  // Most pads first; equal counts keep the listing order.
  std::vector<std::size_t> order(footprints.size());
  for (std::size_t i = 0; i < footprints.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; });

  json doc = std::move(footprints[order[0]]);
  doc["_source"] = "altium_pcblib";
  if (order.size() > 1) {
    json alternates = json::array();
    for (std::size_t i = 1; i < order.size(); ++i)
      alternates.push_back(std::move(footprints[order[i]]));
    doc["_alternates"] = std::move(alternates);
  }
  return doc;
}

pinmorph::Result<Footprint> read_primary_footprint(Bytes bytes) {
  // The first footprint with the most pads; only it is kept.
  std::optional<Footprint> best;
  std::optional<pinmorph::Error> failed =
      for_each_footprint(bytes, [&](std::string_view storage, pinmorph::Result<Footprint> fp) {
        if (!fp) fp = Footprint{.name = std::string(storage), .pads = {}};
        if (!best || fp->pads.size() > best->pads.size()) best = std::move(*fp);
      });
  if (failed) return std::move(*failed);
  if (!best) return pinmorph::Error(std::string(kNoFootprint));
  return std::move(*best);
}

std::string_view pad_shape_name(PadShape shape) {
  switch (shape) {
    case PadShape::Circle: return "circle";
    case PadShape::Oval: return "oval";
    case PadShape::RoundRect: return "roundrect";
    case PadShape::Rect: break;
  }
  return "rect";
}

json decode_footprint(std::string_view storage_name, Bytes data) {
  pinmorph::Result<Footprint> fp = decode_footprint_data(data);
  if (!fp) return placeholder_footprint(storage_name, fp.error());
  return footprint_json(*fp);
}

pinmorph::Result<std::uint32_t> read_u32_le(Bytes buf, std::size_t pos) {
  if (std::optional<std::uint32_t> v = pinmorph::read_le<std::uint32_t>(buf, pos)) return *v;
  return pinmorph::Error("u32 read past end of buffer at " + std::to_string(pos));
}

std::array<std::string, 3> altium_layers_for_pad(std::uint8_t layer, std::string_view pad_type) {
  if (pad_type == "thru_hole") return {"*.Cu", "*.Paste", "*.Mask"};
  if (layer == 32) return {"B.Cu", "B.Paste", "B.Mask"};
  return {"F.Cu", "F.Paste", "F.Mask"};
}

}  // namespace altium_pcblib
