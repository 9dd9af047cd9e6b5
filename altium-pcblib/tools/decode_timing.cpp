// Times the PcbLib reader on one file: reading the bytes, decoding them,
// and writing the KiCad footprint and the preview of the result.
//
//   pcblib_decode_timing FILE [ROUNDS]
//
// Prints the best wall-clock time of each step over ROUNDS runs (default 20).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "altium_pcblib.h"
#include "pinmorph/bytes.h"
#include "pinmorph/fileio.h"
#include "pinmorph/numbers.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `step` `rounds` times and returns its fastest run in milliseconds. When `rounds` is 0 or
// negative the loop never runs and 1e300 is returned.
template <class F>
double best_ms(int rounds, F&& step) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    step();
    // The steady clock cannot be set back, so a run never measures negative or jumps with changes
    // to the system time.
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (ms < best) best = ms;
  }
  return best;
}

void report(const char* what, double ms) {
  std::string line = std::string(what) + ": " + pinmorph::fixed(ms, 3) + " ms\n";
  std::fputs(line.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: pcblib_decode_timing FILE [ROUNDS]\n", stderr);
    return 2;
  }
  const std::string path = argv[1];
  // std::atoi gives 0 for text that is not a number, so such a ROUNDS value makes every step
  // report 1e300.
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  pinmorph::Result<std::string> bytes = pinmorph::read_file(path);
  if (!bytes) {
    std::fputs(("ERROR: " + bytes.error().alternate() + "\n").c_str(), stderr);
    return 1;
  }
  // The file is decoded once before any timing, so a file that cannot be read or decoded stops
  // here with an error. The same document is then the input of the kicad_mod and svg step.
  pinmorph::Result<nlohmann::json> doc =
      altium_pcblib::parse_altium_pcblib_bytes(pinmorph::byte_span(*bytes));
  if (!doc) {
    std::fputs(("ERROR: " + doc.error().alternate() + "\n").c_str(), stderr);
    return 1;
  }
  std::fputs((path + ": " + std::to_string(bytes->size()) + " bytes, primary \"" +
              (*doc)["module_name"].get<std::string>() + "\" with " +
              std::to_string((*doc)["pad_count"].get<std::uint64_t>()) + " pads\n")
                 .c_str(),
             stdout);

  // Each step adds the size of its result to `sink`, and the exit status depends on it, so every
  // timed result is used.
  std::size_t sink = 0;
  report("read file", best_ms(rounds, [&] { sink += pinmorph::read_file(path)->size(); }));
  report("decode bytes", best_ms(rounds, [&] {
           sink += altium_pcblib::parse_altium_pcblib_bytes(pinmorph::byte_span(*bytes))->size();
         }));
  // Timing the path variant measures reading and decoding together, which can be set against the
  // first two steps.
  report("read and decode path", best_ms(rounds, [&] {
           sink += altium_pcblib::parse_altium_pcblib_path(path)->size();
         }));
  // Both writers run on the document decoded above and count as one step; "x" is only the symbol
  // name passed to the writer.
  report("kicad_mod + svg", best_ms(rounds, [&] {
           sink += altium_pcblib::to_kicad_mod(*doc, "x").size();
           sink += altium_pcblib::render_footprint_svg(*doc).size();
         }));
  return sink == 0 ? 1 : 0;
}
