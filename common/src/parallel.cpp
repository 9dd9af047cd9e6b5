/*
 * Runs a task over the indices 0 to n-1, spread across threads that take indices from one shared
 * atomic counter. The calling thread also does work. Each thread it starts first prepares its heap
 * for huge pages. After all threads are joined, one captured exception is rethrown.
 */
#include "pinmorph/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "pinmorph/heap.h"

namespace pinmorph {

void parallel_for(std::size_t n, unsigned workers, const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex failed_lock;
  std::size_t failed_at = n;
  std::exception_ptr failure;
  auto work = [&] {
    // Once stop is set, no new index is claimed, but indices already claimed still run to the end.
    for (std::size_t i; !stop && (i = next.fetch_add(1)) < n;) {
      try {
        task(i);
      } catch (...) {
        std::lock_guard<std::mutex> guard(failed_lock);
        // Of the tasks that throw before the stop takes effect, the exception from the lowest
        // index is kept.
        if (i < failed_at) {
          failed_at = i;
          failure = std::current_exception();
        }
        stop = true;
      }
    }
  };
  std::vector<std::thread> others;
  // With n = 0 no thread is started and work() returns at once. Workers 0 counts as 1, and n = 3
  // with 8 workers gives 3 threads.
  const std::size_t threads = std::min<std::size_t>(std::max(1u, workers), n);
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      others.emplace_back([&work] {
        heap::use_huge_pages_in_this_thread();
        work();
      });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: fewer do the work
    }
  }
  work();
  for (std::thread& t : others) t.join();
  if (failure) std::rethrow_exception(failure);
}

unsigned workers_for(std::size_t shares) {
  // With 16 cores and 3 shares this gives 5 workers. A hardware count of 0 is treated as 1.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::max<std::size_t>(1, cores / std::max<std::size_t>(1, shares)));
}

}  // namespace pinmorph
