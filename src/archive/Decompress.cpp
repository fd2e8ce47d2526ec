#include "archive/Decompress.h"

#include <algorithm>
#include <climits>
#include <new>

#if VORLANE_HAVE_ZLIB
#include <zlib.h>
#else
#include "archive/Inflate.h"
#endif
#if VORLANE_HAVE_BZIP2 && !VORLANE_OWN_BZIP2
#include <bzlib.h>
#elif VORLANE_HAVE_BZIP2
#include "archive/Bunzip.h"
#endif

#include "archive/Explode.h"
#include "archive/Unpacked.h"

namespace {

// Room for the output: a sector's size at once (at most 1 MiB: sectors are
// 4 KiB in maps); beyond that it grows as the output does, so a size that a
// stream only claims costs nothing. One spare byte tells a stream that would
// go on past `size`.
constexpr std::size_t RoomAtOnce = std::size_t{1} << 20;

[[maybe_unused]] std::size_t NextRoom(std::size_t have, std::size_t size) {
  return std::min(std::max(have * 2, RoomAtOnce), size + 1);
}

// The error of a stream undone by the readers of the builds without the
// libraries, in the libraries' words.
[[maybe_unused]] const char* UnpackedError(TUnpacked result, const char* tooLong, const char* damaged) {
  if (result == TUnpacked::Done) return nullptr;
  return result == TUnpacked::TooLong ? tooLong : damaged;
}

#if VORLANE_HAVE_ZLIB
// zlib, whose verdicts are the game's: libraries that read faster (such as
// libdeflate) accept some streams zlib refuses, so a map would check in one
// build and fail in another.
const char* Inflate(std::string_view in, std::string& out, std::size_t size) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
  const std::size_t start = out.size();
  std::size_t room = 0;
  std::size_t produced = 0;
  int result = Z_OK;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), UINT_MAX));
  try {
    while (result == Z_OK) {
      if (produced == room) {
        if (room == size + 1) break;
        room = NextRoom(room, size);
        out.resize(start + room);
      }
      stream.next_out = reinterpret_cast<Bytef*>(out.data() + start + produced);
      stream.avail_out = static_cast<uInt>(std::min<std::size_t>(room - produced, UINT_MAX));
      const uInt before = stream.avail_out;
      result = inflate(&stream, Z_NO_FLUSH);
      produced += before - stream.avail_out;
      if (result == Z_BUF_ERROR && stream.avail_out != 0) break;  // input used up
      if (result == Z_BUF_ERROR) result = Z_OK;
    }
  } catch (...) {
    inflateEnd(&stream);
    throw;
  }
  inflateEnd(&stream);
  out.resize(start + std::min(produced, size + 1));
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  if (produced > size) return "the zlib data decompresses to more than its size";
  if (result != Z_STREAM_END) return "the zlib data is damaged or ends early";
  return nullptr;
}
#else
const char* Inflate(std::string_view in, std::string& out, std::size_t size) {
  return UnpackedError(InflateZlibStream(in, out, size), "the zlib data decompresses to more than its size",
                       "the zlib data is damaged or ends early");
}
#endif

#if VORLANE_HAVE_BZIP2 && !VORLANE_OWN_BZIP2
const char* Bunzip(std::string_view in, std::string& out, std::size_t size) {
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) throw std::bad_alloc();
  const std::size_t start = out.size();
  std::size_t room = 0;
  std::size_t produced = 0;
  int result = BZ_OK;
  stream.next_in = const_cast<char*>(in.data());
  stream.avail_in = static_cast<unsigned>(std::min<std::size_t>(in.size(), UINT_MAX));
  try {
    while (result == BZ_OK) {
      if (produced == room) {
        if (room == size + 1) break;
        room = NextRoom(room, size);
        out.resize(start + room);
      }
      stream.next_out = out.data() + start + produced;
      stream.avail_out = static_cast<unsigned>(std::min<std::size_t>(room - produced, UINT_MAX));
      const unsigned before = stream.avail_out;
      const unsigned inBefore = stream.avail_in;
      result = BZ2_bzDecompress(&stream);
      produced += before - stream.avail_out;
      // No progress with output room left: the input is used up.
      if (result == BZ_OK && stream.avail_out != 0 && stream.avail_in == inBefore && before == stream.avail_out) break;
      if (result == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0) break;
    }
  } catch (...) {
    BZ2_bzDecompressEnd(&stream);
    throw;
  }
  BZ2_bzDecompressEnd(&stream);
  out.resize(start + std::min(produced, size + 1));
  if (result == BZ_MEM_ERROR) throw std::bad_alloc();
  if (produced > size) return "the bzip2 data decompresses to more than its size";
  if (result != BZ_STREAM_END) return "the bzip2 data is damaged or ends early";
  return nullptr;
}
#elif VORLANE_HAVE_BZIP2
const char* Bunzip(std::string_view in, std::string& out, std::size_t size) {
  return UnpackedError(BunzipStream(in, out, size), "the bzip2 data decompresses to more than its size",
                       "the bzip2 data is damaged or ends early");
}
#endif

// One method on its own: appends to out.
const char* DecompressOne(unsigned method, std::string_view in, std::string& out, std::size_t size) {
  switch (method) {
    case CompressionZlib:
      return Inflate(in, out, size);
    case CompressionImplode:
      return Explode(in, out, size);
    case CompressionBzip2:
#if VORLANE_HAVE_BZIP2
      return Bunzip(in, out, size);
#else
      return "bzip2 compression, which this " VORLANE_BUILD_NAME " build cannot read";
#endif
  }
  return "unknown compression";
}

}  // namespace

bool HasBzip2() { return VORLANE_HAVE_BZIP2 != 0; }

const char* DecompressSector(unsigned mask, std::string_view in, std::string& out, std::size_t size) {
  if (mask == 0 || (mask & ~(CompressionZlib | CompressionImplode | CompressionBzip2)) != 0)
    return "a compression this reader does not know";
  // Undone in this order; each step's output is the next one's input.
  static constexpr unsigned Order[] = {CompressionBzip2, CompressionImplode, CompressionZlib};
  std::string step;
  std::string next;
  std::string_view data = in;
  unsigned left = mask;
  for (unsigned method : Order) {
    if (!(left & method)) continue;
    left &= ~method;
    std::string& target = left ? next : out;
    if (left) target.clear();
    const std::size_t before = target.size();
    if (const char* error = DecompressOne(method, data, target, size)) return error;
    if (!left && target.size() - before != size) return "a sector decompresses to fewer bytes than its size";
    if (left) {
      step.swap(next);
      data = step;
    }
  }
  return nullptr;
}
