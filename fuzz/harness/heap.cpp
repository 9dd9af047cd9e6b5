#include "heap.h"

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

// Counted from when a watch starts: bytes freed that were allocated
// before it (libFuzzer's own buffers) would make `live` go below zero, so
// it is signed and the peak only counts from the start.
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};
std::atomic<bool> g_on{false};

void on_malloc(const volatile void*, std::size_t size) {
  if (!g_on.load(std::memory_order_relaxed)) return;
  const long long now = g_live.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
  long long peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void on_free(const volatile void* ptr) {
  if (!g_on.load(std::memory_order_relaxed) || ptr == nullptr) return;
  g_live.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(ptr)));
}

// Reports are read by people comparing runs: sizes in bytes and as a
// multiple of the input.
bool report_each_run() {
  static const bool on = std::getenv("PINMORPH_FUZZ_HEAP_REPORT") != nullptr;
  return on;
}

}  // namespace

HeapWatch::HeapWatch(std::size_t input_size, HeapBound bound)
    : input_size_(input_size), bound_(bound) {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  if (!installed) {
    std::fprintf(stderr, "heap watch: the sanitizer refused the allocation hooks\n");
    std::abort();
  }
  g_live = 0;
  g_peak = 0;
  g_on = true;
}

HeapWatch::~HeapWatch() {
  g_on = false;
  const auto peak = static_cast<std::size_t>(g_peak.load());
  const std::size_t limit = bound_.per_byte * input_size_ + bound_.constant;
  if (report_each_run())
    std::fprintf(stderr, "heap: input %zu bytes, peak %zu bytes (%.2f x input), limit %zu\n",
                 input_size_, peak,
                 input_size_ ? static_cast<double>(peak) / static_cast<double>(input_size_) : 0.0,
                 limit);
  if (peak > limit) {
    std::fprintf(stderr,
                 "==heap bound== peak heap %zu bytes for an input of %zu bytes passes the bound "
                 "%zu x size + %zu = %zu bytes\n",
                 peak, input_size_, bound_.per_byte, bound_.constant, limit);
    std::abort();
  }
}

std::size_t HeapWatch::live() {
  const long long v = g_live.load();
  return v > 0 ? static_cast<std::size_t>(v) : 0;
}

std::size_t HeapWatch::peak() { return static_cast<std::size_t>(g_peak.load()); }

}  // namespace fuzz
