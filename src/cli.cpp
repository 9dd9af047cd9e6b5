#include "cli.h"

#include <utility>

#include "altium.h"
#include "eagle.h"
#include "library_command.h"
#include "pinmorph/bytes.h"
#include "pinmorph/error.h"
#include "pinmorph/fileio.h"
#include "pinmorph/heap.h"
#include "pinmorph/text.h"

namespace cli {

using pinmorph::Error;
using pinmorph::Result;

namespace {

constexpr std::string_view kVersionLine = "tarnel-pinmorph 0.1.0\n";

constexpr std::string_view kUsage =
    "tarnel-pinmorph 0.1.0\n"
    "\n"
    "USAGE:\n"
    "  tarnel-pinmorph convert <library-file> [--out-dir <dir>] [--name <name>]\n"
    "  tarnel-pinmorph convert-library <library-file>... [--out-dir <dir>]\n"
    "                                  [--name <name>] [--previews]\n"
    "  tarnel-pinmorph version\n"
    "\n"
    "Converts EAGLE/Fusion 360 .lbr and Altium .SchLib, .PcbLib and .IntLib into\n"
    "  <name>.kicad_sym + <name>.kicad_mod \xE2\x80\x94 the standard format every Tarnel EDA\n"
    "  app renders; convert takes one part of the library. convert-library takes\n"
    "  every part, into <name>.kicad_sym + <name>.pretty/ + <name>.report.json, and\n"
    "  with --previews a picture of each and a page of them all, <name>.html; it\n"
    "  also takes EAGLE designs (.sch, .brd) and folders of libraries and designs.\n"
    "  Original files are never modified.\n";

constexpr std::string_view kArrow = "\xE2\x86\x92";

struct Options {
  std::optional<std::string> input;
  std::optional<std::string> out_dir;
  std::optional<std::string> name;
};

// Options in any order, mixed with the input path. "--out-dir" and "--name"
// take the next argument whatever it is; without one they fall back to the
// default. Only the first free argument is the input.
Options scan_options(const std::vector<std::string>& args) {
  Options opts;
  for (std::size_t i = 1; i < args.size();) {
    const std::string& arg = args[i];
    if (arg == "--out-dir" || arg == "--name") {
      std::optional<std::string>& slot = arg == "--out-dir" ? opts.out_dir : opts.name;
      slot = i + 1 < args.size() ? std::optional<std::string>(args[i + 1]) : std::nullopt;
      i += 2;
    } else {
      if (!opts.input) opts.input = arg;
      i += 1;
    }
  }
  return opts;
}

// One component of a path: where it starts and ends in the text.
struct Component {
  std::size_t begin = 0, end = 0;
  enum Kind { kRoot, kCurDir, kParentDir, kNormal } kind = kNormal;
};

// The path's components. Repeated separators and "." components inside the
// path are not components of their own; a leading "." is.
std::vector<Component> components(std::string_view path) {
  std::vector<Component> out;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    out.push_back({0, 1, Component::kRoot});
    i = 1;
  } else if (path == "." || path.starts_with("./")) {
    out.push_back({0, 1, Component::kCurDir});
    i = 1;
  }
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    if (!part.empty() && part != ".")
      out.push_back({i, end, part == ".." ? Component::kParentDir : Component::kNormal});
    i = end + 1;
  }
  return out;
}

// The last component, if it names a file.
std::optional<std::string_view> file_name(std::string_view path) {
  auto comps = components(path);
  if (comps.empty() || comps.back().kind != Component::kNormal) return std::nullopt;
  return path.substr(comps.back().begin, comps.back().end - comps.back().begin);
}

// Stem and extension of a file name: split at the last dot, except that a
// leading dot does not start an extension.
std::pair<std::string_view, std::optional<std::string_view>> split_extension(
    std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

struct Settings {
  std::string input, out_dir, name, ext;
};

Settings resolve(const Options& opts) {
  Settings s;
  s.input = *opts.input;
  s.out_dir = opts.out_dir ? *opts.out_dir : default_out_dir(s.input);
  s.name = opts.name ? *opts.name : default_part_name(s.input);
  s.ext = extension(s.input);
  return s;
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (const auto& item : items) {
    if (&item != &items.front()) out += sep;
    out += item;
  }
  return out;
}

bool has_ole2_signature(std::string_view bytes) {
  return bytes.size() >= 4 && bytes.substr(0, 4) == "\xD0\xCF\x11\xE0";
}

// The error for an input that shrank while it was read (see MappedInput).
Error changed_while_read(const std::string& shown) {
  return Error("the file changed while it was read").context("reading " + shown);
}

// The EAGLE branch: converts, writes the KiCad texts and the previews, and
// returns the written paths. No output may replace the input file. All four
// outputs are made before the first is written, and none is written when
// the input changed meanwhile.
Result<std::vector<std::string>> convert_eagle(const Settings& s, std::string_view text,
                                               const pinmorph::MappedInput& input,
                                               const std::string& shown) {
  auto outputs = eagle::convert_all(text, s.name);
  if (!outputs) return std::move(outputs).error();
  if (input.changed()) return changed_while_read(shown);
  pinmorph::create_directories(s.out_dir);

  std::vector<std::string> written;
  const std::pair<const std::string*, const char*> kicad_files[] = {
      {&outputs->symbol, ".kicad_sym"}, {&outputs->footprint, ".kicad_mod"}};
  for (const auto& [content, suffix] : kicad_files) {
    if (content->empty()) continue;
    std::string path = pinmorph::join_path(s.out_dir, s.name + suffix);
    if (auto err = pinmorph::refuse_input(path, input.id())) return std::move(*err);
    if (auto err = pinmorph::write_file(path, *content))
      return std::move(*err).context("writing " + pinmorph::display_path(path));
    written.push_back(pinmorph::display_path(path));
  }

  // A preview that cannot be written does not fail the run, but only the
  // previews actually written are reported.
  const std::pair<const std::string*, const char*> previews[] = {
      {&outputs->symbol_svg, "-symbol.svg"}, {&outputs->footprint_svg, "-footprint.svg"}};
  for (const auto& [svg, suffix] : previews) {
    if (svg->empty()) continue;
    std::string path = pinmorph::join_path(s.out_dir, s.name + suffix);
    if (auto err = pinmorph::refuse_input(path, input.id())) return std::move(*err);
    if (!pinmorph::write_file(path, *svg)) written.push_back(pinmorph::display_path(path));
  }

  if (written.empty()) return Error("EAGLE library had no <symbol> or <package> to convert");
  return written;
}

// Reads the input, decides its kind and converts it; returns the success
// line.
Result<std::string> convert(const Settings& s) {
  const std::string shown = pinmorph::display_path(s.input);
  auto input = pinmorph::map_input(s.input);
  if (!input) return std::move(input).error().context("reading " + shown);
  const std::string_view bytes = input->bytes();

  if (s.ext == "schlib" || s.ext == "pcblib" || has_ole2_signature(bytes) || s.ext == "intlib") {
    pinmorph::heap::use_huge_pages();
    auto out = altium::convert(pinmorph::byte_span(bytes), input->id(), s.out_dir, s.name, s.ext,
                               /*previews=*/true);
    // The outputs were written from the bytes as they were read; the run
    // fails all the same.
    if (input->changed()) return changed_while_read(shown);
    if (!out) return std::move(out).error();
    return "OK: " + shown + " (Altium " + std::string(kArrow) + " KiCad, native) " +
           std::string(kArrow) + " " + join(out->written, " + ") + "\n";
  }

  // Text that is valid UTF-8 (nearly every library) is read where it lies;
  // only other text is decoded into a copy, and then the input is let go.
  std::string decoded;
  std::string_view text = bytes;
  input->map_all();
  if (!pinmorph::is_valid_utf8(bytes)) {
    decoded = pinmorph::decode_utf8_lossy(bytes);
    if (input->changed()) return changed_while_read(shown);
    const pinmorph::FileId id = input->id();
    input = pinmorph::MappedInput::of_bytes(std::string(), id);
    text = decoded;
  }
  if (s.ext != "lbr" && text.find("<eagle") == std::string::npos)
    return Error("unrecognized library format: " + shown + " (expected .lbr / .SchLib / .PcbLib)");
  auto written = convert_eagle(s, text, *input, shown);
  if (!written) return std::move(written).error();
  return "OK: " + shown + " (EAGLE/Fusion, native) " + std::string(kArrow) + " " +
         join(*written, " + ") + "\n";
}

}  // namespace

std::string_view usage() { return kUsage; }

std::string default_out_dir(std::string_view path) {
  auto comps = components(path);
  if (comps.empty() || comps.back().kind == Component::kRoot) return ".";
  // Everything before the last component, without trailing separators and
  // "." components; a leading root or "." stays.
  std::size_t keep = comps.front().kind == Component::kRoot ||
                             comps.front().kind == Component::kCurDir
                         ? 1
                         : 0;
  std::string_view parent = path.substr(0, comps.back().begin);
  while (parent.size() > keep) {
    if (parent.back() == '/') {
      parent.remove_suffix(1);
    } else if (parent.back() == '.' && (parent.size() == 1 || parent[parent.size() - 2] == '/')) {
      parent.remove_suffix(1);
    } else {
      break;
    }
  }
  return std::string(parent);
}

std::string default_part_name(std::string_view path) {
  auto name = file_name(path);
  if (!name) return "part";
  return pinmorph::decode_utf8_lossy(split_extension(*name).first);
}

std::string extension(std::string_view path) {
  auto name = file_name(path);
  if (!name) return "";
  auto ext = split_extension(*name).second;
  if (!ext || !pinmorph::is_valid_utf8(*ext)) return "";
  // The extension is only compared with "lbr", "schlib", "pcblib" and
  // "intlib", and no non-ASCII character lower-cases into one of these, so
  // ASCII lower-casing decides every comparison as full lower-casing would.
  return pinmorph::ascii_lower(*ext);
}

int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
  if (args.empty()) {
    err += kUsage;
    return 2;
  }
  const std::string& command = args[0];
  if (command == "-V" || command == "version" || command == "--version") {
    out += kVersionLine;
    return 0;
  }
  if (command == "convert-library")
    return library_command::run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  if (command != "convert") {
    err += kUsage;
    return 2;
  }
  Options opts = scan_options(args);
  auto line = opts.input ? convert(resolve(opts))
                         : Result<std::string>(Error("convert needs a library file"));
  if (!line) {
    err += "ERROR: " + line.error().alternate() + "\n";
    return 1;
  }
  out += *line;
  return 0;
}

}  // namespace cli
