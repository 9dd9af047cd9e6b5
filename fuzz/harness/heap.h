// The heap a fuzz target may use for one input: every run is watched, and
// a run whose peak of live heap bytes passes `per_byte` times the input's
// size plus `constant` aborts, so that libFuzzer keeps the input as a
// finding like any crash.
//
//   HeapWatch watch(bytes.size(), kBound);  // counting starts
//   convert(bytes);                          // checked when watch ends
//
// The count is of the bytes the program asked for (through the sanitizer's
// allocation hooks), not the allocator's overhead, so the same bound holds
// for an ordinary build.
#pragma once

#include <cstddef>

namespace fuzz {

struct HeapBound {
  std::size_t per_byte = 0;
  std::size_t constant = 0;
};

class HeapWatch {
 public:
  HeapWatch(std::size_t input_size, HeapBound bound);
  ~HeapWatch();
  HeapWatch(const HeapWatch&) = delete;
  HeapWatch& operator=(const HeapWatch&) = delete;

  // Allocations made while the watch runs and not yet freed, and the most
  // there were at once.
  static std::size_t live();
  static std::size_t peak();

 private:
  std::size_t input_size_;
  HeapBound bound_;
};

}  // namespace fuzz
