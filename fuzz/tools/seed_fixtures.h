// Seeds made like the readers' test fixtures, with the tests' own record
// builders: small libraries that reach every kind of record.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fuzz_seeds {

using Named = std::pair<std::string, std::string>;  // seed name, content

// Footprint streams, each as a stream input of the PCB library targets:
// Data, Parameters, WideStrings and model names joined by the separator.
std::vector<Named> pcblib_stream_fixtures();

// Component Data streams (one component each).
std::vector<Named> schlib_stream_fixtures();

// Small EAGLE libraries.
std::vector<Named> eagle_fixtures();

}  // namespace fuzz_seeds
