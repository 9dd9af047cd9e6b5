/*
 * Returns the first position at or after pos where needle occurs, as std::string_view::find does;
 * with SSE2 it screens sixteen starts at once by the needle's first and last bytes, and compares
 * only the bytes between them.
 */
#include "eagle/find.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eagle {

std::size_t find(std::string_view text, std::string_view needle, std::size_t pos) {
  const std::size_t n = text.size(), m = needle.size();
  // Needles under two bytes, and starts that leave no room for a match, go straight to the library
  // search.
  if (m < 2 || pos > n || n - pos < m) return text.find(needle, pos);
#if defined(__SSE2__)
  const char* s = text.data();
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
  std::size_t i = pos;
  // Sixteen starting positions at a time, while the last byte of a needle
  // at the sixteenth still lies inside the text.
  for (; m - 1 + 16 <= n - i; i += 16) {
    const __m128i at_first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i at_last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m - 1));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(at_first, first), _mm_cmpeq_epi8(at_last, last))));
    while (mask != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(s + i + bit + 1, needle.data() + 1, m - 2) == 0) return i + bit;
      mask &= mask - 1;
    }
  }
  // The tail, fewer than sixteen starts, is searched from i.
  return text.find(needle, i);
#else
  return text.find(needle, pos);
#endif
}

}  // namespace eagle
