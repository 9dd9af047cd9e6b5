#include "altium.h"

#include <optional>
#include <utility>

#include "altium_pcblib.h"
#include "altium_schlib.h"
#include "pinmorph/fileio.h"

namespace altium {

using pinmorph::Error;

namespace {

// Writes one output file and records it; a failed write is returned as the
// bare system error.
std::optional<Error> write_output(const std::string& out_dir, const std::string& file_name,
                                  const std::string& text, const pinmorph::FileId& input,
                                  AltiumOut& out) {
  std::string path = pinmorph::join_path(out_dir, file_name);
  if (auto err = pinmorph::refuse_input(path, input)) return err;
  if (auto err = pinmorph::write_file(path, text)) return err;
  out.written.push_back(pinmorph::display_path(path));
  return std::nullopt;
}

}  // namespace

pinmorph::Result<AltiumOut> convert(std::span<const std::uint8_t> bytes,
                                    const pinmorph::FileId& input, const std::string& out_dir,
                                    const std::string& name, const std::string& ext,
                                    bool previews) {
  pinmorph::create_directories(out_dir);
  const bool any = ext == "intlib" || ext.empty();
  const bool want_symbol = any || ext == "schlib";
  const bool want_footprint = any || ext == "pcblib";

  AltiumOut out;
  std::vector<std::string> notes;  // one per failed reader, shown only if nothing is written

  if (want_symbol) {
    auto doc = altium_schlib::parse_altium_schlib_bytes(bytes);
    if (!doc) {
      notes.push_back("sym: " + doc.error().message());
    } else {
      if (auto err = write_output(out_dir, name + ".kicad_sym",
                                  altium_schlib::to_kicad_sym(*doc, name), input, out))
        return std::move(*err);
      if (previews) {
        if (auto err = write_output(out_dir, name + "-symbol.svg",
                                    altium_schlib::render_symbol_svg(*doc), input, out))
          return std::move(*err);
      }
    }
  }

  if (want_footprint) {
    // Only the primary footprint, in its compact form: the document of a
    // library of many small pads would take many times the file's size.
    auto fp = altium_pcblib::read_primary_footprint(bytes);
    if (!fp) {
      notes.push_back("fp: " + fp.error().message());
    } else {
      if (auto err = write_output(out_dir, name + ".kicad_mod",
                                  altium_pcblib::to_kicad_mod(*fp, name), input, out))
        return std::move(*err);
      if (previews) {
        if (auto err = write_output(out_dir, name + "-footprint.svg",
                                    altium_pcblib::render_footprint_svg(*fp), input, out))
          return std::move(*err);
      }
    }
  }

  if (out.written.empty()) {
    std::string detail;
    for (const auto& note : notes) detail += (detail.empty() ? "" : "; ") + note;
    return Error("Altium import produced nothing: " + (notes.empty() ? "empty library" : detail));
  }
  return out;
}

}  // namespace altium
