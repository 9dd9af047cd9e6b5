// The heap each target may use for one input (harness/heap.h): a multiple
// of the input's size plus a constant, from what the readers keep and the
// outputs they make, measured on floods of the smallest records
// (tools/make_flood.cpp) and on the corpus. Real libraries stay far below.
#pragma once

#include "heap.h"

namespace fuzz {

// The tables take a few bytes per sector and per directory entry.
inline constexpr HeapBound kCfbBound{.per_byte = 4, .constant = 64u << 10};

// `convert` on a schematic library: the pin document takes about 1.4 KB
// per pin, and a pin record can be 5 bytes; the reader refuses components
// of more than 100000 pins, which bounds the rest (100000 pins of 5 bytes
// take 140 MB).
inline constexpr HeapBound kSchlibConvertBound{.per_byte = 16, .constant = 160u << 20};

// `convert` on a PCB library: the file, the padded copy of a small one
// (1 MiB), one stream, the compact pads and the preview, the largest
// output (about 3.2 times a stream of smallest pad records, and up to twice
// that while the text grows).
inline constexpr HeapBound kPcblibConvertBound{.per_byte = 12, .constant = 4u << 20};

// `convert` on an EAGLE library: the compiled patterns take about 1 MiB;
// a pin of 35 bytes gives a symbol line and a preview group of some 700
// bytes.
inline constexpr HeapBound kEagleConvertBound{.per_byte = 32, .constant = 8u << 20};

// The PCB library reader: a note takes some 700 bytes in the model and the
// report, and a footprint lists one per 64 bytes of its records; small
// files are copied into 1 MiB.
inline constexpr HeapBound kPcblibLibraryBound{.per_byte = 32, .constant = 4u << 20};

// The schematic library reader: a record of 5 bytes takes some 120 bytes
// while its component converts, a note some 700 bytes (one per 64 bytes of
// a component's stream); an ellipse record of 54 bytes becomes a polyline
// of 72 points in the symbol library (52 times its size while the text
// grows); small files are copied into 1 MiB.
inline constexpr HeapBound kSchlibLibraryBound{.per_byte = 64, .constant = 4u << 20};

// The EAGLE library reader: the device sets may grow the model to 16 MiB
// plus 16 times the file's size before they stop (the reader's expansion
// budget), and the writers and report add to it; an empty <package> of 20
// bytes becomes a footprint file and a report entry of about a kilobyte,
// and a curved <vertex> of 33 bytes in a symbol's polygon up to 72 points
// (227 times its size).
inline constexpr HeapBound kEagleLibraryBound{.per_byte = 256, .constant = 64u << 20};

// The integrated library reader: the embedded libraries may inflate to 64
// times the file plus 1 MiB, and each reads within its reader's bound.
inline constexpr HeapBound kIntlibLibraryBound{.per_byte = 64 * 64, .constant = 64u << 20};

}  // namespace fuzz
