// zlib inflation with a bound on the output.
#include "pinmorph/inflate.h"

#include <algorithm>
#include <string>

#include <zlib.h>

namespace pinmorph {

namespace {

// The header must begin within the first 16 bytes of the input; any bytes before it are skipped.
constexpr std::size_t kHeaderSearch = 16;
constexpr std::size_t kChunk = 64 * 1024;

// A zlib stream header: deflate, a window of at most 32 KiB, a valid check.
bool is_zlib_header(std::uint8_t cmf, std::uint8_t flg) {
  // The method nibble must be 8 (deflate) and the window field at most 7; (CMF*256 + FLG) must
  // also be a multiple of 31. For example, 0x78 0x9C gives 30876 = 31 * 996.
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

}  // namespace

Result<std::vector<std::uint8_t>> inflate_bounded(std::span<const std::uint8_t> in,
                                                  std::size_t limit,
                                                  std::string_view bound_reason) {
  std::size_t start = 0;
  // The scan can also stop at its bound without finding a header, so the test below checks the
  // position again. Inputs of zero or one byte fail there.
  while (start + 1 < std::min(in.size(), kHeaderSearch) && !is_zlib_header(in[start], in[start + 1]))
    ++start;
  if (start + 1 >= in.size() || !is_zlib_header(in[start], in[start + 1]))
    return Error("no zlib header in the first " + std::to_string(kHeaderSearch) +
                           " bytes");
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return Error("zlib could not start");
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[kChunk];
  // zlib takes at most UINT_MAX bytes per call; feed the input in pieces.
  std::span<const std::uint8_t> rest = in.subspan(start);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0) {
      if (rest.empty()) break;
      // Pieces of 1 GiB each stay below the per-call limit of zlib's uInt.
      const std::size_t take = std::min<std::size_t>(rest.size(), 1u << 30);
      zs.next_in = const_cast<Bytef*>(rest.data());
      zs.avail_in = static_cast<uInt>(take);
      rest = rest.subspan(take);
    }
    zs.next_out = chunk;
    zs.avail_out = kChunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    // A buffer error with no input left means the stream is cut short. Breaking here leads to the
    // "ends early" error below.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && rest.empty()) break;  // input ran out
    if (rc != Z_OK && rc != Z_STREAM_END) {
      const std::string why = zs.msg ? zs.msg : "error " + std::to_string(rc);
      inflateEnd(&zs);
      return Error("corrupt zlib data: " + why);
    }
    const std::size_t produced = kChunk - zs.avail_out;
    // Written as a subtraction so the sum cannot overflow: out.size() never exceeds limit. A limit
    // of 0 rejects any output at all.
    if (produced > limit - out.size()) {
      inflateEnd(&zs);
      std::string message = "inflates beyond " + std::to_string(limit) + " bytes";
      if (!bound_reason.empty()) message += " (" + std::string(bound_reason) + ")";
      return Error(std::move(message));
    }
    out.insert(out.end(), chunk, chunk + produced);
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return Error("zlib data ends early");
  return out;
}

}  // namespace pinmorph
