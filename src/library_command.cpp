#include "library_command.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <thread>

#include "cli.h"
#include "library_formats.h"
#include "pinmorph/bytes.h"
#include "pinmorph/error.h"
#include "pinmorph/fileio.h"
#include "pinmorph/model3d.h"
#include "pinmorph/parts/gallery.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/parts/names.h"
#include "pinmorph/parts/report.h"

namespace library_command {

using pinmorph::Error;
using pinmorph::Result;

namespace {

constexpr std::string_view kArrow = "\xE2\x86\x92";

constexpr std::string_view kUsageText =
    "USAGE:\n"
    "  tarnel-pinmorph convert-library <library-file>... [--out-dir <dir>] [--name <name>]\n"
    "                                  [--previews]\n"
    "\n"
    "Converts every part of EAGLE .lbr and Altium .SchLib, .PcbLib and .IntLib\n"
    "libraries into <name>.kicad_sym, <name>.pretty/ and <name>.report.json,\n"
    "with the footprints' 3D models in <name>.3dshapes/.\n"
    "<dir> defaults to each input's directory, <name> to its file name without\n"
    "extension (--name only with one input). Inputs are never modified.\n"
    "--previews also writes <name>.previews/, a picture of every footprint and\n"
    "symbol, and <name>.html, a page showing them all.\n"
    "Exit status: 0 every part converted, 1 a library could not be read or\n"
    "written, 3 some parts could not be converted (the report says which).\n";

struct Options {
  std::vector<std::string> inputs;
  std::optional<std::string> out_dir, name;
  bool previews = false;
};

Result<Options> scan(const std::vector<std::string>& args) {
  Options opts;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--out-dir" || arg == "--name") {
      if (i + 1 == args.size()) return Error("option " + arg + " needs a value");
      (arg == "--out-dir" ? opts.out_dir : opts.name) = args[++i];
    } else if (arg == "--previews") {
      opts.previews = true;
    } else if (arg.size() > 2 && arg.starts_with("--")) {
      return Error("unknown option " + pinmorph::display_path(arg));
    } else {
      opts.inputs.push_back(arg);
    }
  }
  if (opts.inputs.empty()) return Error("convert-library needs a library file");
  if (opts.name && opts.inputs.size() > 1)
    return Error("--name is allowed with one input only");
  return opts;
}

// One input and where its outputs go.
struct Job {
  std::string input;
  std::string out_dir;
  std::string name;
  bool previews = false;
};

struct Outcome {
  int status = kConverted;
  std::string out;  // the result line
  std::string err;  // error lines
};

std::string count_of(std::size_t n, std::string_view what) {
  return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
}

// Writes one output unless it is the input file itself.
std::optional<Error> write_output(const std::string& path, std::string_view text,
                                  const pinmorph::FileId& input) {
  if (auto err = pinmorph::refuse_input(path, input)) return err;
  if (auto err = pinmorph::write_file(path, text))
    return std::move(*err).context("writing " + pinmorph::display_path(path));
  return std::nullopt;
}

// The footprints' 3D models, in <name>.3dshapes/ when there are any.
std::optional<Error> write_models(const Job& job, const pinmorph::model3d::LibraryModels& models,
                                  const pinmorph::FileId& input) {
  if (models.files.empty()) return std::nullopt;
  pinmorph::create_directories(
      pinmorph::join_path(job.out_dir, pinmorph::model3d::models_folder(job.name)));
  for (const pinmorph::model3d::OutputFile& f : models.files)
    if (auto err = write_output(pinmorph::join_path(job.out_dir, f.path), f.bytes, input))
      return err;
  return std::nullopt;
}

// --previews: every part's pictures in <name>.previews/ and the page that
// shows them, <name>.html. Returns the page's path.
Result<std::string> write_previews(const Job& job, const pinmorph::parts::Library& lib,
                                   const pinmorph::FileId& input) {
  const std::string folder = job.name + ".previews";
  const pinmorph::parts::Gallery gallery = pinmorph::parts::make_gallery(lib, job.name, folder);
  const std::string dir = pinmorph::join_path(job.out_dir, folder);
  pinmorph::create_directories(dir);
  for (const pinmorph::parts::PreviewFile& f : gallery.previews)
    if (auto err = write_output(pinmorph::join_path(dir, f.name), f.svg, input))
      return std::move(*err);
  std::string page = pinmorph::join_path(job.out_dir, job.name + ".html");
  if (auto err = write_output(page, gallery.html, input)) return std::move(*err);
  return page;
}

Result<std::string> convert(const Job& job, bool& partial) {
  auto input = pinmorph::read_input(job.input);
  if (!input) return std::move(input).error().context("reading");
  const auto bytes = pinmorph::byte_span(input->bytes);
  auto kind = library_formats::detect(bytes, cli::extension(job.input));
  if (!kind) return std::move(kind).error();
  auto lib = library_formats::read(*kind, bytes);
  if (!lib) return std::move(lib).error();
  input->bytes = std::string();

  const std::vector<pinmorph::parts::NameMapping> names =
      pinmorph::parts::assign_names(*lib, job.name);
  pinmorph::create_directories(job.out_dir);
  pinmorph::parts::ReportPaths shown{.input = pinmorph::display_path(job.input),
                                     .symbol_library = "",
                                     .footprint_library = ""};
  std::string line;
  if (library_formats::has_symbols(*kind)) {
    std::string path = pinmorph::join_path(job.out_dir, job.name + ".kicad_sym");
    if (auto err = write_output(path, pinmorph::parts::kicad_symbol_library(*lib), input->id))
      return std::move(*err);
    shown.symbol_library = pinmorph::display_path(path);
    line += shown.symbol_library + " (" + count_of(lib->symbols.size(), "symbol") + ")";
  }
  if (library_formats::has_footprints(*kind)) {
    std::string dir = pinmorph::join_path(job.out_dir, job.name + ".pretty");
    pinmorph::create_directories(dir);
    const pinmorph::model3d::LibraryModels models = pinmorph::model3d::library_models(
        *lib, job.name,
        pinmorph::model3d::program_step_maker(pinmorph::model3d::step_maker_next_to_program()));
    if (auto err = write_models(job, models, input->id)) return std::move(*err);
    for (std::size_t i = 0; i < lib->footprints.size(); ++i) {
      pinmorph::parts::Footprint& fp = lib->footprints[i];
      for (const pinmorph::parts::Note& note : models.notes[i]) fp.log.notes.push_back(note);
      const std::vector<std::size_t>& gone = models.bodies_left_out[i];
      for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        fp.bodies.erase(fp.bodies.begin() + static_cast<std::ptrdiff_t>(*it));
      std::string path = pinmorph::join_path(dir, fp.name + ".kicad_mod");
      if (auto err = write_output(path, pinmorph::parts::kicad_footprint(fp, models.footprint_models[i]),
                                  input->id))
        return std::move(*err);
    }
    shown.footprint_library = pinmorph::display_path(dir);
    line += (line.empty() ? "" : " + ") + shown.footprint_library + " (" +
            count_of(lib->footprints.size(), "footprint") + ")";
  }
  const nlohmann::ordered_json report = pinmorph::parts::library_report(*lib, names, shown);
  std::string report_path = pinmorph::join_path(job.out_dir, job.name + ".report.json");
  if (auto err = write_output(report_path, pinmorph::parts::report_text(report), input->id))
    return std::move(*err);
  line += " + " + pinmorph::display_path(report_path);
  if (job.previews) {
    Result<std::string> page = write_previews(job, *lib, input->id);
    if (!page) return std::move(page).error();
    line += " + " + pinmorph::display_path(*page);
  }

  const auto& totals = report["totals"];
  const std::size_t failed = totals["failed"], left_out = totals["left_out"],
                    approximated = totals["approximated"];
  if (failed + left_out + approximated > 0) {
    line += " (";
    if (failed > 0) line += count_of(failed, "part") + " not converted, ";
    line += std::to_string(left_out) + " left out, " + std::to_string(approximated) +
            " approximated: see the report)";
  }
  partial = failed > 0;
  return line;
}

Outcome run_job(const Job& job) {
  Outcome o;
  const std::string shown = pinmorph::display_path(job.input);
  bool partial = false;
  Result<std::string> line = Error("out of memory");
  try {
    line = convert(job, partial);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  if (!line) {
    o.status = kFailed;
    o.err = "ERROR: " + shown + ": " + line.error().alternate() + "\n";
    return o;
  }
  o.status = partial ? kPartial : kConverted;
  o.out = std::string(partial ? "PARTIAL: " : "OK: ") + shown + " " + std::string(kArrow) + " " +
          *line + "\n";
  if (partial)
    o.err = "ERROR: " + shown + ": some parts could not be converted (see the report)\n";
  return o;
}

// Runs every job on all cores; outcomes in job order.
std::vector<Outcome> run_all(const std::vector<Job>& jobs) {
  std::vector<Outcome> outcomes(jobs.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < jobs.size();) outcomes[i] = run_job(jobs[i]);
  };
  const std::size_t threads =
      std::min<std::size_t>(jobs.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  return outcomes;
}

}  // namespace

int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
  Result<Options> opts = scan(args);
  if (!opts) {
    err += "ERROR: " + opts.error().message() + "\n\n" + std::string(kUsageText);
    return kUsage;
  }

  // Two inputs writing the same outputs would overwrite each other: the
  // later one is refused.
  std::vector<Job> jobs;
  std::vector<Outcome> refused;
  std::map<std::string, std::string> claimed;  // output stem -> input
  std::vector<std::optional<std::size_t>> job_of(opts->inputs.size());
  for (std::size_t i = 0; i < opts->inputs.size(); ++i) {
    const std::string& input = opts->inputs[i];
    Job job{input, opts->out_dir ? *opts->out_dir : cli::default_out_dir(input),
            opts->name ? *opts->name : cli::default_part_name(input), opts->previews};
    std::string stem =
        std::filesystem::path(pinmorph::join_path(job.out_dir, job.name)).lexically_normal();
    auto [it, fresh] = claimed.emplace(stem, input);
    if (!fresh) {
      refused.push_back({kFailed, "",
                         "ERROR: " + pinmorph::display_path(input) + ": its outputs " +
                             pinmorph::display_path(stem) + ".* are those of " +
                             pinmorph::display_path(it->second) + "; give another --out-dir\n"});
      continue;
    }
    job_of[i] = jobs.size();
    jobs.push_back(std::move(job));
  }

  std::vector<Outcome> outcomes = run_all(jobs);
  int status = kConverted;
  std::size_t next_refused = 0;
  for (std::size_t i = 0; i < job_of.size(); ++i) {
    const Outcome& o = job_of[i] ? outcomes[*job_of[i]] : refused[next_refused++];
    out += o.out;
    err += o.err;
    if (o.status == kFailed || (o.status == kPartial && status == kConverted)) status = o.status;
  }
  return status;
}

}  // namespace library_command
