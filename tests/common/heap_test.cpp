// The heap's huge pages: blocks a run fills, on the main thread or another,
// fault a huge page at a time rather than every 4 KiB.
#include "pinmorph/heap.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool huge_pages_on_request() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(f, modes);
  return modes.find("[always]") != std::string::npos ||
         modes.find("[madvise]") != std::string::npos;
}

long minor_faults_of_this_thread() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

// The faults of filling 4 MiB of blocks of 64 KiB: in small pages, a
// thousand.
long faults_filling_blocks() {
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  std::vector<char*> blocks;
  blocks.reserve(64);
  const long before = minor_faults_of_this_thread();
  for (int i = 0; i < 64; ++i) {
    auto* b = static_cast<char*>(std::malloc(kBlock));
    if (b == nullptr) break;
    std::memset(b, 1, kBlock);
    blocks.push_back(b);
  }
  const long faults = minor_faults_of_this_thread() - before;
  for (char* b : blocks) std::free(b);
  return faults;
}

TEST(Heap, BlocksFillHugePagesOnEveryThread) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator is in place";
#endif
  if (!huge_pages_on_request()) GTEST_SKIP() << "the system offers no huge pages on request";
  pinmorph::heap::use_huge_pages();
  const long main_faults = faults_filling_blocks();
  // A thread's arena begins with a huge page its own records have put in
  // small pages: the thread's blocks must begin past it.
  long thread_faults = -1;
  std::thread other([&] {
    pinmorph::heap::use_huge_pages_in_this_thread();
    thread_faults = faults_filling_blocks();
  });
  other.join();
  EXPECT_LT(main_faults, 64);
  EXPECT_GE(thread_faults, 0);
  EXPECT_LT(thread_faults, 64);
}

}  // namespace
