// A whole PCB library: every footprint storage of the compound file, each
// read on its own so that one broken footprint does not stop the others.
// The library's 3D models are read first, as the footprints' bodies name
// them by id.
#include <atomic>
#include <map>
#include <set>

#include "altium_pcblib_library.h"
#include "footprint.h"
#include "pinmorph/altium/container.h"
#include "pinmorph/bytes.h"
#include "pinmorph/cfb.h"
#include "pinmorph/inflate.h"
#include "pinmorph/parallel.h"
#include "pinmorph/text.h"

namespace altium_pcblib {

namespace {

using namespace library;
using pinmorph::parts::Library;

// The stream `name` below the storage `storage`; one that does not read is
// left out like a missing one (the footprint is still read without it).
std::optional<std::string> optional_stream(const pinmorph::cfb::File& file, std::uint32_t storage,
                                           std::string_view name) {
  pinmorph::Result<std::optional<std::string>> data =
      pinmorph::altium::read_child_stream(file, storage, name);
  return data ? std::move(*data) : std::nullopt;
}

// The library's 3D models: /Library/Models/Data lists them (ID=...,
// NAME=..., EMBED=...) and /Library/Models/<n> holds the n-th one's file,
// zlib-compressed. Each file held is inflated into lib.model_files; all of
// them together may take kModelMultiple times the library's size plus
// kModelSlack bytes, and one that would pass that is left out with a note.
constexpr std::size_t kModelMultiple = 32;
constexpr std::size_t kModelSlack = std::size_t{1} << 20;

// A model file's stream inflated, as the file's bytes, within `limit` bytes.
pinmorph::Result<std::string> inflate_file(const std::string& packed, std::size_t limit,
                                           std::string_view limit_reason) {
  pinmorph::Result<std::vector<std::uint8_t>> bytes =
      pinmorph::inflate_bounded(pinmorph::byte_span(packed), limit, limit_reason);
  if (!bytes) return std::move(bytes).error();
  return std::string(bytes->begin(), bytes->end());
}

ModelNames read_models(const pinmorph::cfb::File& file, std::size_t file_size, Library& lib,
                       unsigned workers) {
  ModelNames out;
  pinmorph::Result<pinmorph::cfb::Stream> s = pinmorph::cfb::open_stream(file, "/Library/Models/Data");
  if (!s) return out;
  pinmorph::Result<std::string> data = pinmorph::cfb::read_stream(file, *s);
  if (!data) return out;
  const std::size_t budget_total = file_size > (SIZE_MAX - kModelSlack) / kModelMultiple
                                       ? SIZE_MAX
                                       : file_size * kModelMultiple + kModelSlack;
  const std::string budget_reason = "all models of a library may take " +
                                    std::to_string(kModelMultiple) + " times its size plus " +
                                    std::to_string(kModelSlack) + " bytes";
  // The models held, in the list's order: each one's entry and its stream
  // (or why the stream does not read).
  struct Held {
    LibraryModel* model;
    pinmorph::Result<std::string> packed;
  };
  std::vector<Held> held;
  Bytes b = pinmorph::byte_span(*data);
  std::size_t pos = 0;
  for (std::size_t index = 0; const std::optional<std::uint32_t> len =
                                  pinmorph::read_le<std::uint32_t>(b, pos);
       ++index) {
    if (*len > b.size() - pos - 4) break;
    const Params params = parse_params(b.subspan(pos + 4, *len));
    pos += 4 + static_cast<std::size_t>(*len);
    const std::string id(param(params, "ID"));
    if (id.empty() || out.contains(id)) continue;
    ++lib.source_items["3d model"];
    LibraryModel& model = out[id];
    model.name = std::string(param(params, "NAME"));
    if (pinmorph::ascii_lower(param(params, "EMBED")) != "true") continue;
    pinmorph::Result<pinmorph::cfb::Stream> stream =
        pinmorph::cfb::open_stream(file, "/Library/Models/" + std::to_string(index));
    held.push_back({&model, stream ? pinmorph::cfb::read_stream(file, *stream)
                                   : pinmorph::Result<std::string>(stream.error())});
  }
  // The files inflate on the threads given, each bounded by what was left
  // of the budget when it began; once the budget is spent, the rest wait
  // for their turn. In turn, in the list's order, a file is kept when it
  // fits in what is left; one that was not tried, failed or does not fit
  // is inflated again on exactly what is left, so the outcome is the same
  // on any number of threads. What is held at once stays below a budget
  // per thread.
  std::vector<std::optional<pinmorph::Result<std::string>>> ahead(held.size());
  std::atomic<std::size_t> spent{0};
  pinmorph::parallel_for(held.size(), workers, [&](std::size_t i) {
    const std::size_t before = spent.load();
    if (!held[i].packed || before >= budget_total) return;
    ahead[i] = inflate_file(*held[i].packed, budget_total - before, budget_reason);
    if (*ahead[i]) spent += (*ahead[i])->size();
  });
  std::size_t budget = budget_total;
  for (std::size_t i = 0; i < held.size(); ++i) {
    LibraryModel& model = *held[i].model;
    const std::string item = "3d model \"" + model.name + "\"";
    if (!held[i].packed) {
      lib.notes.push_back({item, held[i].packed.error().message() + ": left out", false});
      continue;
    }
    std::optional<pinmorph::Result<std::string>>& inflated = ahead[i];
    if (!inflated || !*inflated || (*inflated)->size() > budget)
      inflated = inflate_file(*held[i].packed, budget, budget_reason);
    held[i].packed = std::string();
    if (!*inflated) {
      lib.notes.push_back({item, inflated->error().message() + ": left out", false});
      continue;
    }
    budget -= (*inflated)->size();
    model.file = lib.model_files.size();
    lib.model_files.push_back({model.name, std::move(**inflated)});
    inflated.reset();
  }
  return out;
}

// Library-wide: counts by kind, and one note per layer whose items were
// left out, naming how many footprints it touched (`layers_left_out`: the
// footprints by layer).
void summarize(Library& lib, const std::map<std::string, std::set<std::string>>& layers_left_out) {
  for (const pinmorph::parts::Footprint& fp : lib.footprints)
    for (const auto& [kind, count] : fp.log.source_items) lib.source_items[kind] += count;
  lib.source_items["footprint"] = lib.footprints.size() + lib.failures.size();
  for (const auto& [layer, footprints] : layers_left_out)
    lib.notes.push_back({"layer " + layer,
                         "no counterpart: its items are left out (in " +
                             std::to_string(footprints.size()) + " footprint" +
                             (footprints.size() == 1 ? "" : "s") + ")",
                         false});
}

}  // namespace

pinmorph::Result<Library> read_pcblib_library(std::span<const std::uint8_t> bytes,
                                              unsigned workers) {
  std::vector<std::uint8_t> padded;
  pinmorph::Result<pinmorph::cfb::File> file = pinmorph::altium::open_container(bytes, padded);
  if (!file) return std::move(file).error().context("read PcbLib");

  const std::vector<pinmorph::cfb::Entry> storages = pinmorph::altium::part_storages(*file);
  if (storages.empty()) return pinmorph::Error("no footprint storages found in PcbLib");

  Library lib;
  lib.format = "Altium PcbLib";
  const ModelNames models = read_models(*file, bytes.size(), lib, workers);
  // Each footprint reads on its own, on the threads given, holding its
  // streams only while it reads; they are gathered in the storages' order.
  // Each storage is visited through its own directory entry, so equal
  // names are each read once.
  struct Read {
    std::string name;  // the footprint's name, for a failure
    pinmorph::Result<pinmorph::parts::Footprint> footprint = pinmorph::Error("not read");
    std::set<std::string> layers;  // whose items were left out
  };
  std::vector<Read> read(storages.size());
  pinmorph::parallel_for(storages.size(), workers, [&](std::size_t i) {
    const pinmorph::cfb::Entry& storage = storages[i];
    Read& r = read[i];
    const std::optional<std::string> parameters = optional_stream(*file, storage.id, "Parameters");
    r.name = storage.name;
    if (parameters) {
      const Params params = parse_param_block(pinmorph::byte_span(*parameters));
      if (!param(params, "PATTERN").empty()) r.name = std::string(param(params, "PATTERN"));
    }
    pinmorph::Result<pinmorph::cfb::Stream> stream =
        pinmorph::cfb::open_child_stream(*file, storage.id, "Data");
    if (!stream) {
      r.footprint = stream.error();
      return;
    }
    pinmorph::Result<std::string> data = pinmorph::cfb::read_stream(*file, *stream);
    if (!data) {
      r.footprint = data.error();
      return;
    }
    const std::optional<std::string> wide = optional_stream(*file, storage.id, "WideStrings");
    FootprintStreams streams{
        .storage_name = storage.name,
        .data = pinmorph::byte_span(*data),
        .parameters = parameters ? pinmorph::byte_span(*parameters) : Bytes(),
        .wide_strings = wide ? pinmorph::byte_span(*wide) : Bytes(),
    };
    r.footprint = read_footprint(streams, models, &r.layers);
    if (!r.footprint) r.footprint = pinmorph::Error("Data stream: " + r.footprint.error().message());
  });
  std::map<std::string, std::set<std::string>> layers_left_out;  // footprints by layer
  for (Read& r : read) {
    if (!r.footprint) {
      lib.failures.push_back({"footprint", std::move(r.name), r.footprint.error().message()});
      continue;
    }
    for (const std::string& layer : r.layers) layers_left_out[layer].insert(r.footprint->source_name);
    lib.footprints.push_back(std::move(*r.footprint));
  }
  summarize(lib, layers_left_out);
  return lib;
}

}  // namespace altium_pcblib
