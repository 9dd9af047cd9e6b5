// Inputs built to make a reader work hard: each grows with `n` in the way
// that would expose work beyond linear in the input's size (a lookup
// repeated for every reference, a text searched again and again, a chain
// or a tree claimed many times). The tests check what is read from them;
// benchmarks/floods_bench.cpp measures their time against their size.
#pragma once

#include <string>

#include "support/cfb_writer.h"

namespace testsupport {

// An EAGLE library of one package of n pads, connected n times to one pin
// by a device, and n more devices naming the package.
std::string eagle_cross_references(int n);

// An EAGLE library whose package and device set descriptions are n times
// "&lt;a " (text made to be searched for markup again and again), with one
// device set of n gates, all but the first naming a missing symbol, and n
// devices.
std::string eagle_descriptions_and_gates(int n);

// An EAGLE library whose device set is named n times "*", with one device
// named n times "D" of n technologies "0?", "1?", ...: EAGLE's name of each
// part is n * (digits + n) bytes long, its first bytes differing.
std::string eagle_multiplied_names(int n);

// An EAGLE library of one part whose technology has n attributes named
// alike but for their letter case ("abc...", "Abc...", "aBc...").
std::string eagle_attributes_in_letter_case(int n);

// An EAGLE library of one symbol with a text of n lines "!a!" (each an
// overbar), drawn by one part.
std::string eagle_overbar_lines(int n);

// An EAGLE library of one part of `gates` units, each showing the
// attribute F, whose value is n lines.
std::string eagle_shared_field(int n, int gates);

// An EAGLE library of `sets` device sets named "<i>xxx...*" (a name of
// some 180 bytes), each of one device of `technologies` technologies: many
// parts of a few bytes of source each.
std::string eagle_many_small_parts(int sets, int technologies);

// A compound file of a stream /Big holding `big`, then storages /P0 ...
// /P<n-1>, each with empty Data and More streams. In every even storage the
// Data stream claims /Big's whole chain; every odd storage points at P0's
// child tree.
CfbImage cfb_shared_chains(int n, const std::string& big);

}  // namespace testsupport
