#include "find.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace eagle {

namespace {

#if defined(__x86_64__)

// The candidates of one block: bit k is set when the needle's first byte is
// at `s + k` and its last byte at `s + k + m - 1`.
__attribute__((target("avx2"))) unsigned candidates_avx2(const char* s, std::size_t m,
                                                         __m256i first, __m256i last) {
  const __m256i at_first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i at_last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + m - 1));
  return static_cast<unsigned>(_mm256_movemask_epi8(
      _mm256_and_si256(_mm256_cmpeq_epi8(at_first, first), _mm256_cmpeq_epi8(at_last, last))));
}

// Searches from `i` in blocks of 64 starting positions (two of 32, tested
// together: most blocks hold no candidate), while the last byte of a needle
// at the block's last position lies inside the text; returns the match or,
// in `i`, where the blocks stopped.
__attribute__((target("avx2"))) std::size_t find_avx2(std::string_view text,
                                                      std::string_view needle, std::size_t& i) {
  const std::size_t n = text.size(), m = needle.size();
  const char* s = text.data();
  const __m256i first = _mm256_set1_epi8(needle.front());
  const __m256i last = _mm256_set1_epi8(needle.back());
  for (; m - 1 + 64 <= n - i; i += 64) {
    const unsigned low = candidates_avx2(s + i, m, first, last);
    const unsigned high = candidates_avx2(s + i + 32, m, first, last);
    if ((low | high) == 0) continue;
    std::uint64_t mask = (std::uint64_t{high} << 32) | low;
    while (mask != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctzll(mask));
      if (std::memcmp(s + i + bit + 1, needle.data() + 1, m - 2) == 0) return i + bit;
      mask &= mask - 1;
    }
  }
  return std::string_view::npos;
}

// The same with sixteen positions at a time, which every x86-64 machine can.
std::size_t find_sse2(std::string_view text, std::string_view needle, std::size_t& i) {
  const std::size_t n = text.size(), m = needle.size();
  const char* s = text.data();
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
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
  return std::string_view::npos;
}

bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

#endif

}  // namespace

std::size_t find(std::string_view text, std::string_view needle, std::size_t pos) {
  const std::size_t n = text.size(), m = needle.size();
  if (m < 2 || pos > n || n - pos < m) return text.find(needle, pos);
#if defined(__x86_64__)
  std::size_t i = pos;
  const std::size_t found = has_avx2() ? find_avx2(text, needle, i) : find_sse2(text, needle, i);
  if (found != std::string_view::npos) return found;
  // The last positions, too few for a block.
  return text.find(needle, i);
#else
  return text.find(needle, pos);
#endif
}

}  // namespace eagle
