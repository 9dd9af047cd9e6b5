// Work spread over the machine's cores.
//
//   std::vector<std::string> texts(parts.size());
//   parallel_for(parts.size(), workers, [&](std::size_t i) { texts[i] = text_of(parts[i]); });
//
// parallel_for runs task(i) for every i below n on at most `workers`
// threads, the calling one included, and returns when all are done. Each
// task writes only what belongs to its index, so the results are the same
// however many threads run. An exception thrown by a task stops further
// tasks from starting and is thrown again to the caller once the others
// have ended (that of the lowest index when several threw).
#pragma once

#include <cstddef>
#include <functional>

namespace pinmorph {

void parallel_for(std::size_t n, unsigned workers, const std::function<void(std::size_t)>& task);

// The threads each of `shares` pieces of work running at once may use: the
// machine's cores divided among them, at least one.
unsigned workers_for(std::size_t shares);

}  // namespace pinmorph
