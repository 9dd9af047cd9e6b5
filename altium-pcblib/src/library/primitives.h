// Decoding of the primitive records of one footprint into the model. Each
// reader takes one record and adds what it holds to the footprint in the
// context, counting it and noting what is left out or approximated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pinmorph/parts/model.h"
#include "records.h"

namespace altium_pcblib::library {

// A 3D model of the library's model list: its name, and where its bytes
// are in Library::model_files when the library holds them.
struct LibraryModel {
  std::string name;
  std::optional<std::size_t> file;
};

// The library's 3D models by model id.
using ModelNames = std::map<std::string, LibraryModel, std::less<>>;

// Texts by their WideStrings index: the Unicode form of text primitives.
using WideTexts = std::map<std::int64_t, std::string>;

struct FootprintContext {
  pinmorph::parts::Footprint& fp;
  const WideTexts& wide_texts;
  const ModelNames& model_names;
  // Items left out because their layer has no counterpart, by kind and
  // layer name.
  std::map<std::pair<std::string, std::string>, std::size_t> left_out_by_layer;
  // Indexes into fp.pads of the pads made from vias.
  std::vector<std::size_t> via_pads;
  bool has_reference = false;
  bool has_value = false;

  // A record can be as short as 5 bytes and still give a note, which takes
  // hundreds of bytes in the model and the report: notes beyond the
  // allowance (read_footprint raises it as records are read) are only
  // counted, and one closing note tells how many there were.
  std::size_t note_allowance = 0;
  // Bytes of WideStrings texts the text records may still take: the size of
  // the stream, as each record has an entry of its own there, so that one
  // long entry named by many records is not copied into each.
  std::size_t wide_text_budget = 0;
  std::size_t unlisted_left_out = 0;
  std::size_t unlisted_approximated = 0;

  void count(std::string_view kind) { ++fp.log.source_items[std::string(kind)]; }
  void note(std::string item, std::string reason, bool approximated) {
    if (fp.log.notes.size() >= note_allowance) {
      ++(approximated ? unlisted_approximated : unlisted_left_out);
      return;
    }
    fp.log.notes.push_back({std::move(item), std::move(reason), approximated});
  }
};

// The common header's flag word: keep-out primitives and tented pads.
namespace flag {
constexpr std::uint16_t kTentTop = 0x0020;
constexpr std::uint16_t kTentBottom = 0x0040;
constexpr std::uint16_t kKeepout = 0x0200;
}  // namespace flag

void read_pad(const Record& rec, FootprintContext& ctx);
void read_via(const Record& rec, FootprintContext& ctx);
void read_track(const Record& rec, FootprintContext& ctx);
void read_arc(const Record& rec, FootprintContext& ctx);
void read_fill(const Record& rec, FootprintContext& ctx);
void read_region(const Record& rec, FootprintContext& ctx);
void read_text(const Record& rec, FootprintContext& ctx);
void read_body(const Record& rec, FootprintContext& ctx);

// Gives each via inside a numbered pad's copper that pad's number, so that
// it joins the pad's net instead of shorting it as a pad of its own.
void number_vias(FootprintContext& ctx);

// Makes the copper drawings that touch pads of one number copper-only pads
// of that number (their outline as the shape), so that they join its net;
// notes those that stay drawings. After number_vias.
void join_copper_to_pads(FootprintContext& ctx);

}  // namespace altium_pcblib::library
