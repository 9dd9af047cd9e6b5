#include "pinmorph/heap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>  // defines __GLIBC__ where it is glibc's
#include <mutex>
#include <set>
#include <vector>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace pinmorph::heap {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && defined(MADV_HUGEPAGE)

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// A block too large for glibc's caches of small blocks and far below its
// threshold for mappings of their own: it comes from the heap's free end.
constexpr std::size_t kProbe = std::size_t{256} << 10;
// A gap too small for a chunk of its own is not made.
constexpr std::uintptr_t kMinGap = 64;

// The blocks are only for their effect on the heap; held in volatile
// places, the compiler cannot drop them as unused.
// `gap` moves the heap's free end to a huge page boundary. It is never
// touched and never freed (freed, its pages would serve small blocks one by
// one), and stays reachable from here.
void* volatile gap = nullptr;
void* volatile probe = nullptr;

void prepare() {
  // Large tables stay in the heap, which grows 64 MiB at a time and is not
  // given back piecemeal: the process is short-lived. The growth is only
  // address space until touched; taken in one step, all of it lies in the
  // range advised below (a later step would be a range of its own, in
  // small pages).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  // A block a little larger than the heap's free end grows the heap. It
  // is carved from where the free end began, touching only its two ends,
  // and freed it joins the free end again.
  const std::size_t free_end = mallinfo2().keepcost;
  probe = std::malloc(free_end + (64 << 10));
  if (probe == nullptr) return;
  const auto start = reinterpret_cast<std::uintptr_t>(probe) - 2 * sizeof(std::size_t);
  const std::uintptr_t touched = start + free_end + (64 << 10) + 64;
  std::free(probe);
  probe = nullptr;
  const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0)) & ~(kHugePage - 1);
  const std::uintptr_t boundary = (touched + kHugePage - 1) & ~(kHugePage - 1);
  // Only a heap that grew in place, and by at least one huge page.
  if (start >= end || boundary >= end) return;
  // Asked for before anything touches the range: one small page in a
  // 2 MiB range keeps the whole range in small pages.
  if (::madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE) != 0) return;
  // A block from the free end up to the boundary: the next blocks begin
  // past it. (glibc's chunk is the request plus one size word, in steps of
  // 16 bytes; the boundary and the start are both multiples of 16.)
  gap = std::malloc(boundary - start - sizeof(std::size_t));
}

// Set once the heap is prepared: threads then prepare their own.
std::atomic<bool> prepared{false};

// glibc gives each thread that allocates while another does an arena of
// its own: a 64 MiB mapping aligned to its size, made writable whole when
// the heap's growth step is as large (as prepare() sets it). Its first
// huge page holds the arena's own records, already touched, so it stays in
// small pages: the arena's blocks begin past it.
constexpr std::uintptr_t kArenaSize = std::uintptr_t{64} << 20;

// The arenas prepared, and the gaps that keep their first huge pages from
// use; at most one per arena, and glibc makes at most eight per core.
struct Arenas {
  std::mutex lock;
  std::set<std::uintptr_t> prepared;
  std::vector<void*> gaps;
};

Arenas& arenas() {
  static auto* a = new Arenas;
  return *a;
}

void prepare_thread() {
  void* block = std::malloc(1);
  if (block == nullptr) return;
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  std::free(block);
  // Blocks of the main heap lie below its end; an arena's, in a mapping
  // above it.
  if (at < reinterpret_cast<std::uintptr_t>(::sbrk(0))) return;
  const std::uintptr_t arena = at & ~(kArenaSize - 1);
  Arenas& all = arenas();
  std::lock_guard<std::mutex> guard(all.lock);
  if (!all.prepared.insert(arena).second) return;
  all.gaps.reserve(all.gaps.size() + 1);
  if (::madvise(reinterpret_cast<void*>(arena + kHugePage), kArenaSize - kHugePage,
                MADV_HUGEPAGE) != 0)
    return;
  // A block from the arena's free end, which a fresh arena's first large
  // block begins at, freed again joins that end; then a block from there
  // up to the first huge page's end. (glibc's chunk is the request plus
  // one size word, in steps of 16 bytes.)
  void* const first = std::malloc(kProbe);
  if (first == nullptr) return;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(first) - 2 * sizeof(std::size_t);
  std::free(first);
  const std::uintptr_t boundary = arena + kHugePage;
  if (start < arena || start + kMinGap > boundary) return;
  all.gaps.push_back(std::malloc(boundary - start - sizeof(std::size_t)));
}

}  // namespace

void use_huge_pages() {
  static std::once_flag once;
  std::call_once(once, [] {
    prepare();
    prepared = true;
  });
}

void use_huge_pages_in_this_thread() {
  if (prepared) prepare_thread();
}

#else

void use_huge_pages() {}
void use_huge_pages_in_this_thread() {}

#endif

}  // namespace pinmorph::heap
