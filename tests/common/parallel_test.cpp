/*
 * Checks that parallel_for runs each index exactly once on no more threads than the workers
 * allowed, and that it rethrows the exception of the lowest failing index. Also checks that
 * workers_for gives every core for zero or one share and a single worker when shares exceed the
 * cores.
 */
#include "pinmorph/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using pinmorph::parallel_for;

TEST(ParallelFor, RunsEveryIndexOnceOnTheThreadsAllowed) {
  struct Case {
    std::size_t n;
    // The cases cover no tasks, zero workers, one worker, and more workers than tasks.
    unsigned workers;
  } cases[] = {{0, 4}, {1, 4}, {7, 0}, {1000, 1}, {1000, 3}, {5, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " tasks on " + std::to_string(c.workers));
    std::vector<std::atomic<int>> runs(c.n);
    std::mutex lock;
    std::set<std::thread::id> threads;
    parallel_for(c.n, c.workers, [&](std::size_t i) {
      ++runs[i];
      std::lock_guard<std::mutex> guard(lock);
      threads.insert(std::this_thread::get_id());
    });
    for (std::size_t i = 0; i < c.n; ++i) EXPECT_EQ(runs[i], 1) << i;
    // std::max(1u, workers) allows one thread when zero workers are asked for.
    EXPECT_LE(threads.size(), std::max(1u, c.workers));
  }
}

TEST(ParallelFor, TheFailureOfTheLowestIndexReachesTheCaller) {
  // Tasks 300 and 700 throw; whichever thread meets which first, the
  // caller sees 300's, and nothing runs twice.
  for (unsigned workers : {1u, 2u, 4u}) {
    std::vector<std::atomic<int>> runs(1000);
    try {
      parallel_for(runs.size(), workers, [&](std::size_t i) {
        ++runs[i];
        if (i == 300 || i == 700) throw std::runtime_error(std::to_string(i));
      });
      ADD_FAILURE() << "no exception with " << workers << " workers";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "300") << workers << " workers";
    }
    // An index may be skipped after a failure but never runs twice, and 300 must have run.
    for (const auto& r : runs) EXPECT_LE(r, 1);
    EXPECT_EQ(runs[300], 1);
  }
}

TEST(ParallelFor, SharesOfTheCores) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(pinmorph::workers_for(1), cores);
  EXPECT_EQ(pinmorph::workers_for(0), cores);
  // For example, with 8 cores, 9 shares gives 1 worker.
  EXPECT_EQ(pinmorph::workers_for(cores + 1), 1u);
}

}  // namespace
