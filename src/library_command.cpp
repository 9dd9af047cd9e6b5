#include "library_command.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "cli.h"
#include "input_walk.h"
#include "lib_tables.h"
#include "library_formats.h"
#include "output_set.h"
#include "pinmorph/bytes.h"
#include "pinmorph/error.h"
#include "pinmorph/fileio.h"
#include "pinmorph/heap.h"
#include "pinmorph/model3d.h"
#include "pinmorph/parallel.h"
#include "pinmorph/parts/gallery.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/parts/names.h"
#include "pinmorph/parts/report.h"

namespace library_command {

using pinmorph::Error;
using pinmorph::Result;

namespace {

constexpr std::string_view kArrow = "\xE2\x86\x92";

constexpr std::string_view kSynopsis =
    "USAGE:\n"
    "  tarnel-pinmorph convert-library <library-file>... [--out-dir <dir>] [--name <name>]\n"
    "                                  [--previews]\n";

constexpr std::string_view kDetails =
    "Converts every part of EAGLE .lbr and Altium .SchLib, .PcbLib and .IntLib\n"
    "libraries into <name>.kicad_sym, <name>.pretty/ and <name>.report.json,\n"
    "with the footprints' 3D models in <name>.3dshapes/.\n"
    "EAGLE schematics (.sch) and boards (.brd) give the libraries they embed;\n"
    "a schematic and a board of the same name give one library. A folder\n"
    "gives every library and design under it.\n"
    "<dir> defaults to each input's directory, <name> to its file name without\n"
    "extension (--name only with one input). Inputs are never modified.\n"
    "--previews also writes <name>.previews/, a picture of every footprint and\n"
    "symbol, and <name>.html, a page showing them all.\n"
    "In a KiCad project folder (one holding a .kicad_pro) the libraries are added\n"
    "to its sym-lib-table and fp-lib-table; elsewhere the lines to add are shown.\n"
    "Exit status: 0 every part converted, 1 a library could not be read or\n"
    "written, 3 some parts could not be converted (the report says which).\n";

struct Options {
  std::vector<std::string> inputs;
  std::optional<std::string> out_dir, name;
  bool previews = false;
  bool help = false;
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
    } else if (arg == "--help" || arg == "-h") {
      opts.help = true;
      return opts;
    } else if (arg.size() > 2 && arg.starts_with("--")) {
      return Error("unknown option " + pinmorph::display_path(arg));
    } else {
      opts.inputs.push_back(arg);
    }
  }
  if (opts.inputs.empty()) return Error("convert-library needs a library file");
  return opts;
}

// One input and where its outputs go.
struct Job {
  std::string input;
  std::string out_dir;
  std::string name;  // a safe file name, also the footprint library's nickname
  bool previews = false;
  std::shared_ptr<const output_set::FileIds> inputs;  // of every job: no output may replace one
  std::string board;  // the board read with a schematic, or ""
  unsigned workers = 1;  // threads the job may use
  bool ends_run = false;  // among the last jobs, after which the process ends
};

struct Outcome {
  int status = kConverted;
  std::string out;  // the result line
  std::string err;  // error lines
  std::vector<lib_tables::Library> libraries;  // the KiCad libraries written
};

std::string count_of(std::size_t n, std::string_view what) {
  return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
}

std::string count_of(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The part models of the jobs that end a run stay until the process ends,
// which lets their memory go at once: freeing a large library's model an
// allocation at a time takes milliseconds that nothing waits for. They are
// held where the program can still reach them, so leak checkers see none,
// and a later run in the same process frees them first.
struct KeptModels {
  std::mutex lock;
  std::vector<std::unique_ptr<pinmorph::parts::Library>> models;
};

KeptModels& kept_models() {
  static auto* kept = new KeptModels;
  return *kept;
}

void keep_until_exit(pinmorph::parts::Library&& lib) {
  auto held = std::make_unique<pinmorph::parts::Library>(std::move(lib));
  KeptModels& kept = kept_models();
  std::lock_guard<std::mutex> guard(kept.lock);
  kept.models.push_back(std::move(held));
}

std::string shown_input(const Job& job) {
  std::string shown = pinmorph::display_path(job.input);
  if (!job.board.empty()) shown += " + " + pinmorph::display_path(job.board);
  return shown;
}

// A schematic and its board, read as one library.
Result<pinmorph::parts::Library> read_with_board(library_formats::Kind kind,
                                                 std::span<const std::uint8_t> schematic,
                                                 const std::string& board_path) {
  if (kind != library_formats::Kind::EagleSchematic)
    return Error("not an EAGLE schematic, so it cannot be read with the board " +
                 pinmorph::display_path(board_path));
  auto board = pinmorph::read_input(board_path);
  if (!board) return std::move(board).error().context("reading " + pinmorph::display_path(board_path));
  return library_formats::read_design_pair(schematic, pinmorph::byte_span(board->bytes));
}

Result<std::string> convert(const Job& job, bool& partial,
                            std::vector<lib_tables::Library>& libraries) {
  // The input is mapped, not copied, and let go once read: the part model
  // holds copies of what it keeps.
  auto input = pinmorph::map_input(job.input);
  if (!input) return std::move(input).error().context("reading");
  input->map_all();
  const auto bytes = pinmorph::byte_span(input->bytes());
  auto kind = library_formats::detect(bytes, cli::extension(job.input));
  if (!kind) return std::move(kind).error();
  auto lib = job.board.empty() ? library_formats::read(*kind, bytes, job.workers)
                               : read_with_board(*kind, bytes, job.board);
  if (input->changed()) return Error("the file changed while it was read").context("reading");
  if (!lib) return std::move(lib).error();
  *input = pinmorph::MappedInput::of_bytes(std::string(), input->id());

  const std::vector<pinmorph::parts::NameMapping> names =
      pinmorph::parts::assign_names(*lib, job.name);
  // A library file is written only when it would hold something: no empty
  // symbol library for a library of footprints, no empty .pretty folder
  // for one of symbols.
  const bool symbols = library_formats::has_symbols(*kind) && !lib->symbols.empty(),
             footprints = library_formats::has_footprints(*kind) && !lib->footprints.empty();
  // The footprints' 3D models: the files the library holds and those made
  // from the bodies' outlines, for <name>.3dshapes/. What could not be
  // made is noted on its footprint, before anything is written.
  pinmorph::model3d::LibraryModels models;
  if (footprints) {
    models = pinmorph::model3d::library_models(
        *lib, job.name,
        pinmorph::model3d::program_step_maker(pinmorph::model3d::step_maker_next_to_program()));
    for (std::size_t i = 0; i < lib->footprints.size(); ++i) {
      pinmorph::parts::Footprint& fp = lib->footprints[i];
      for (const pinmorph::parts::Note& note : models.notes[i]) fp.log.notes.push_back(note);
      const std::vector<std::size_t>& gone = models.bodies_left_out[i];
      for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        fp.bodies.erase(fp.bodies.begin() + static_cast<std::ptrdiff_t>(*it));
    }
  }
  const std::string models_folder = pinmorph::model3d::models_folder(job.name);
  const std::string sym_file = job.name + ".kicad_sym", fp_folder = job.name + ".pretty",
                    report_file = job.name + ".report.json",
                    previews_folder = job.name + ".previews", page_file = job.name + ".html";
  output_set::Outputs planned{.files = {report_file}, .folders = {}};
  if (symbols) planned.files.push_back(sym_file);
  if (footprints) planned.folders.push_back(fp_folder);
  if (!models.files.empty()) planned.folders.push_back(models_folder);
  if (job.previews) {
    planned.files.push_back(page_file);
    planned.folders.push_back(previews_folder);
  }
  pinmorph::create_directories(job.out_dir);
  auto set = output_set::OutputSet::begin(job.out_dir, job.name, planned, job.inputs);
  if (!set) return std::move(set).error();

  auto shown_path = [&](const std::string& name) {
    return pinmorph::display_path(pinmorph::join_path(job.out_dir, name));
  };
  pinmorph::parts::ReportPaths shown{.input = shown_input(job),
                                     .symbol_library = symbols ? shown_path(sym_file) : "",
                                     .footprint_library = footprints ? shown_path(fp_folder) : ""};
  // Every file is made on the job's threads, one task each, and all but
  // the report are staged as they are made; the first that failed (in the
  // order below) is the error. The report is made alongside the others and
  // staged last, when the files a person left in the output folders are
  // known; only it and the page are held.
  std::optional<pinmorph::parts::GalleryPage> page;
  if (job.previews)
    page = pinmorph::parts::gallery_page(*lib, {job.name, previews_folder, report_file});
  nlohmann::ordered_json report;
  std::string report_bytes;
  const std::size_t report_tasks = 1, symbol_tasks = symbols ? 1 : 0,
                    footprint_tasks = footprints ? lib->footprints.size() : 0,
                    model_tasks = footprints ? models.files.size() : 0,
                    picture_tasks = page ? page->pictures.size() : 0,
                    page_tasks = page ? 1 : 0;
  const std::size_t tasks =
      report_tasks + symbol_tasks + footprint_tasks + model_tasks + picture_tasks + page_tasks;
  std::vector<std::optional<Error>> failures(tasks);
  pinmorph::parallel_for(tasks, job.workers, [&](std::size_t task) {
    std::size_t i = task;
    std::optional<Error>& failed = failures[task];
    if (i < report_tasks) {
      report = pinmorph::parts::library_report(*lib, names, shown);
      report_bytes = pinmorph::parts::report_text(report);
    } else if ((i -= report_tasks) < symbol_tasks) {
      const std::vector<std::string> pieces =
          pinmorph::parts::kicad_symbol_library_pieces(*lib, job.workers);
      failed = set->write("", sym_file, std::vector<std::string_view>(pieces.begin(), pieces.end()));
    } else if ((i -= symbol_tasks) < footprint_tasks) {
      const pinmorph::parts::Footprint& fp = lib->footprints[i];
      failed = set->write(fp_folder, fp.name + ".kicad_mod",
                          pinmorph::parts::kicad_footprint(fp, models.footprint_models[i]));
    } else if ((i -= footprint_tasks) < model_tasks) {
      const pinmorph::model3d::OutputFile& f = models.files[i];
      failed = set->write(models_folder, f.path.substr(models_folder.size() + 1), f.bytes);
    } else if ((i -= model_tasks) < picture_tasks) {
      const pinmorph::parts::PictureSpec& p = page->pictures[i];
      failed = set->write(previews_folder, p.name, pinmorph::parts::picture_svg(*lib, p));
    } else {
      failed = set->write("", page_file, page->html);
    }
  });
  for (std::optional<Error>& failed : failures)
    if (failed) return std::move(*failed);

  std::string line;
  if (symbols) {
    libraries.push_back({lib_tables::Kind::Symbols, job.name, sym_file});
    line += shown.symbol_library + " (" + count_of(lib->symbols.size(), "symbol") + ")";
  }
  if (footprints) {
    libraries.push_back({lib_tables::Kind::Footprints, job.name, fp_folder});
    line += (line.empty() ? "" : " + ") + shown.footprint_library + " (" +
            count_of(lib->footprints.size(), "footprint") + ")";
  }
  const std::vector<std::string> kept = set->kept();
  if (!kept.empty()) {
    nlohmann::ordered_json& list = report["kept_files"] = nlohmann::ordered_json::array();
    for (const std::string& k : kept) list.push_back(shown_path(k));
    report_bytes = pinmorph::parts::report_text(report);
  }
  if (auto err = set->write("", report_file, report_bytes))
    return std::move(*err);
  if (auto err = set->commit()) return std::move(*err);
  line += (line.empty() ? "" : " + ") + shown_path(report_file);
  if (job.previews) line += " + " + shown_path(page_file);

  const auto [failed, left_out, approximated] = pinmorph::parts::library_totals(*lib);
  if (failed + left_out + approximated > 0) {
    line += " (";
    if (failed > 0) line += count_of(failed, "part") + " not converted, ";
    line += std::to_string(left_out) + " left out, " + std::to_string(approximated) +
            " approximated: see the report)";
  }
  partial = failed > 0;
  if (job.ends_run) keep_until_exit(std::move(*lib));
  return line;
}

Outcome run_job(const Job& job) {
  Outcome o;
  const std::string shown = shown_input(job);
  bool partial = false;
  Result<std::string> line = Error("out of memory");
  try {
    line = convert(job, partial, o.libraries);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  if (!line) {
    o.status = kFailed;
    o.libraries.clear();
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

// Runs every job on all cores, a job at a time per core, or one job on
// all of them; outcomes in job order.
std::vector<Outcome> run_all(std::vector<Job>& jobs) {
  std::vector<Outcome> outcomes(jobs.size());
  {
    KeptModels& kept = kept_models();
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.models.clear();
  }
  // The largest inputs start first, so that the small ones fill the other
  // cores instead of one large library running alone at the end.
  std::vector<std::pair<std::uint64_t, std::size_t>> order;  // size, job
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    struct stat st {};
    const std::uint64_t size =
        ::stat(jobs[i].input.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    order.emplace_back(size, i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  const unsigned at_once = pinmorph::workers_for(1);
  for (std::size_t k = 0; k < order.size(); ++k) {
    Job& job = jobs[order[k].second];
    job.workers = pinmorph::workers_for(jobs.size());
    job.ends_run = k + at_once >= jobs.size();
  }
  pinmorph::parallel_for(jobs.size(), at_once, [&](std::size_t k) {
    const std::size_t i = order[k].second;
    outcomes[i] = run_job(jobs[i]);
  });
  return outcomes;
}

// The libraries written, in KiCad's library tables of their output folders
// (see lib_tables.h); a problem with a table does not change the status.
std::string register_in_kicad(const std::vector<Job>& jobs, const std::vector<Outcome>& outcomes,
                              std::string& err) {
  std::vector<std::pair<std::string, std::vector<lib_tables::Library>>> folders;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (outcomes[i].libraries.empty()) continue;
    std::string dir = std::filesystem::path(jobs[i].out_dir).lexically_normal();
    auto it = std::find_if(folders.begin(), folders.end(),
                           [&](const auto& f) { return f.first == dir; });
    if (it == folders.end()) it = folders.insert(folders.end(), {dir, {}});
    it->second.insert(it->second.end(), outcomes[i].libraries.begin(),
                      outcomes[i].libraries.end());
  }
  std::string out;
  for (const auto& [dir, libs] : folders) out += lib_tables::register_libraries(dir, libs, err);
  return out;
}

}  // namespace

int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
  Result<Options> opts = scan(args);
  if (!opts) {
    err += "ERROR: " + opts.error().message() + "\n\n" + std::string(kSynopsis) + "\n" +
           std::string(kDetails);
    return kUsage;
  }
  if (opts->help) {
    err += std::string(cli::usage()) + "\n" + std::string(kDetails);
    return kUsage;
  }

  // A library's part model takes some times the library's size: in fresh
  // small pages that would cost more than all of the converting.
  pinmorph::heap::use_huge_pages();
  // A file-size limit must not kill the process halfway through: writes
  // past it fail (EFBIG) and the library's outputs stay as they were.
  ::signal(SIGXFSZ, SIG_IGN);

  // Folders become the libraries and designs under them; a schematic and
  // its board one input.
  Result<input_walk::Inputs> collected = input_walk::collect(opts->inputs);
  if (!collected) {
    err += "ERROR: " + collected.error().alternate() + "\n";
    return kFailed;
  }
  const std::vector<input_walk::Input>& inputs = collected->inputs;
  if (opts->name && inputs.size() != 1) {
    err += "ERROR: --name is allowed with one input only\n\n" + std::string(kSynopsis) + "\n" +
           std::string(kDetails);
    return kUsage;
  }

  // Two inputs writing the same outputs would overwrite each other: the
  // later one is refused, or skipped when it is the same file. Folders are
  // compared as files, names as file systems compare them.
  std::vector<Job> jobs;
  std::vector<Outcome> refused;
  std::map<std::string, std::pair<std::string, std::optional<pinmorph::FileId>>>
      claimed;  // output stem -> input
  std::vector<std::optional<std::size_t>> job_of(inputs.size());
  auto input_ids = std::make_shared<output_set::FileIds>();
  for (const input_walk::Input& input : inputs)
    for (const std::string* path : {&input.path, &input.board})
      if (!path->empty())
        if (auto id = pinmorph::file_id(*path)) input_ids->emplace(id->device, id->inode);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i].path;
    Job job{input, opts->out_dir ? *opts->out_dir : cli::default_out_dir(input),
            pinmorph::parts::safe_file_name(opts->name ? *opts->name
                                                       : cli::default_part_name(input)),
            opts->previews, input_ids, inputs[i].board};
    const std::string stem = pinmorph::join_path(job.out_dir, job.name);
    pinmorph::create_directories(job.out_dir);
    const auto dir = pinmorph::file_id(job.out_dir.empty() ? "." : job.out_dir);
    const std::string key =
        (dir ? std::to_string(dir->device) + ":" + std::to_string(dir->inode)
             : std::filesystem::path(job.out_dir).lexically_normal().string()) +
        "/" + pinmorph::parts::file_name_key(job.name);
    const auto id = pinmorph::file_id(input);
    auto [it, fresh] = claimed.try_emplace(key, input, id);
    if (!fresh) {
      const std::string first = pinmorph::display_path(it->second.first);
      if (id && it->second.second == id)
        refused.push_back({kConverted,
                           "SKIPPED: " + pinmorph::display_path(input) + ": the same file as " +
                               first + ", converted once\n",
                           "", {}});
      else
        refused.push_back({kFailed, "",
                           "ERROR: " + pinmorph::display_path(input) + ": its outputs " +
                               pinmorph::display_path(stem) + ".* are those of " + first +
                               "; give another --out-dir\n",
                           {}});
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
  for (const input_walk::Folder& f : collected->folders)
    out += "FOLDER: " + pinmorph::display_path(f.path) + " " + std::string(kArrow) + " " +
           count_of(f.inputs, "library or design", "libraries and designs") + ", " +
           count_of(f.skipped, "other file") + " skipped\n";
  out += register_in_kicad(jobs, outcomes, err);
  return status;
}

}  // namespace library_command
