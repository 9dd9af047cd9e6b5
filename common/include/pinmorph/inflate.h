// zlib data inflated within a bound: what the readers use for compressed
// streams, so that no input makes memory grow beyond what its caller allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pinmorph/error.h"

namespace pinmorph {

// Inflates the zlib data in `compressed` (its header found within the first
// 16 bytes: some writers put a few bytes before it) to at most `limit`
// bytes; fails on corrupt or truncated data and when the output would pass
// the limit: "inflates beyond <limit> bytes", followed by " (<bound_reason>)" when
// `bound_reason` says why the limit is what it is.
Result<std::vector<std::uint8_t>> inflate_bounded(std::span<const std::uint8_t> compressed,
                                                  std::size_t limit,
                                                  std::string_view bound_reason = {});

}  // namespace pinmorph
