#include "pinmorph/text.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pinmorph {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at `i`, or the length of the
// maximal invalid subpart there (negated), following the Unicode table of
// well-formed byte sequences.
std::ptrdiff_t utf8_sequence(const unsigned char* p, std::size_t n, std::size_t i) {
  unsigned char b0 = p[i];
  if (b0 < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= n) return -static_cast<std::ptrdiff_t>(k);
    unsigned char b = p[i + k];
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return -static_cast<std::ptrdiff_t>(k);
  }
  return static_cast<std::ptrdiff_t>(need + 1);
}

#if defined(__x86_64__)
// Blocks of 64 ASCII bytes from `i`: where the first block with another
// byte starts, or where fewer than 64 bytes remain.
__attribute__((target("avx2"))) std::size_t skip_ascii_blocks_avx2(const unsigned char* p,
                                                                   std::size_t n, std::size_t i) {
  while (n - i >= 64) {
    const auto* q = reinterpret_cast<const __m256i*>(p + i);
    const __m256i any = _mm256_or_si256(_mm256_loadu_si256(q), _mm256_loadu_si256(q + 1));
    if (_mm256_movemask_epi8(any) != 0) break;
    i += 64;
  }
  return i;
}

std::size_t skip_ascii_blocks_sse2(const unsigned char* p, std::size_t n, std::size_t i) {
  while (n - i >= 64) {
    const auto* q = reinterpret_cast<const __m128i*>(p + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                     _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
    if (_mm_movemask_epi8(any) != 0) break;
    i += 64;
  }
  return i;
}

bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

// The first position at or after `i` that does not start a run of eight
// ASCII bytes. The text of a library is mostly ASCII: 64 bytes are tested at
// a time while they last.
std::size_t skip_ascii(const unsigned char* p, std::size_t n, std::size_t i) {
#if defined(__x86_64__)
  if (n - i >= 64)
    i = has_avx2() ? skip_ascii_blocks_avx2(p, n, i) : skip_ascii_blocks_sse2(p, n, i);
#endif
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::uint64_t w;
  while (n - i >= 8 && (std::memcpy(&w, p + i, 8), (w & kHigh) == 0)) i += 8;
  return i;
}

// The first position at or after `i` where an invalid UTF-8 sequence
// starts, or `n`.
std::size_t first_invalid_utf8(const unsigned char* p, std::size_t n, std::size_t i) {
  while (i < n) {
    i = skip_ascii(p, n, i);
    if (i == n) break;
    const std::ptrdiff_t len = utf8_sequence(p, n, i);
    if (len < 0) return i;
    i += static_cast<std::size_t>(len);
  }
  return n;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the code point of a valid sequence of `len` bytes.
char32_t code_point(const unsigned char* p, std::size_t len) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = p[0] & kLeadMask[len];
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (p[k] & 0x3F);
  return c;
}


// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined ones.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string decode_windows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    char32_t c = b;
    if (b >= 0x80 && b < 0xA0) {
      c = kWindows1252High[b - 0x80];
      if (c == 0) c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

std::string decode_utf16le_lossy(std::span<const std::uint8_t> bytes) {
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> char32_t { return bytes[2 * i] | (bytes[2 * i + 1] << 8); };
  std::string out;
  out.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    append_utf8(out, c);
  }
  return out;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = first_invalid_utf8(p, n, 0);
  if (i == n) return std::string(bytes);  // valid throughout
  std::string out;
  out.reserve(n + 16);
  std::size_t copied = 0;  // bytes before this are already in `out`
  while (i < n) {
    out.append(bytes.data() + copied, i - copied);
    out.append(kReplacement);
    i += static_cast<std::size_t>(-utf8_sequence(p, n, i));
    copied = i;
    i = first_invalid_utf8(p, n, i);
  }
  out.append(bytes.data() + copied, n - copied);
  return out;
}

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  return decode_utf8_lossy(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  return first_invalid_utf8(p, bytes.size(), 0) == bytes.size();
}

std::string_view trim_white_space(std::string_view text) {
  // Most texts begin and end with an ASCII character that is not white
  // space: nothing to trim.
  auto plain = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && b != 0x20 && (b < 0x09 || b > 0x0D);
  };
  if (!text.empty() && plain(text.front()) && plain(text.back())) return text;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t begin = 0, end = text.size();
  // Leading: decode forwards.
  while (begin < end) {
    std::ptrdiff_t len = utf8_sequence(p, end, begin);
    if (len < 0 || !is_white_space(code_point(p + begin, static_cast<std::size_t>(len)))) break;
    begin += static_cast<std::size_t>(len);
  }
  // Trailing: step back to the start of the last sequence.
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (p[start] & 0xC0) == 0x80 && end - start < 4) --start;
    std::ptrdiff_t len = utf8_sequence(p, end, start);
    if (len < 0 || start + static_cast<std::size_t>(len) != end ||
        !is_white_space(code_point(p + start, static_cast<std::size_t>(len))))
      break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos;
       pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out.append(to);
  }
  out.append(text, pos);
  return out;
}

}  // namespace pinmorph
