// libFuzzer target: the zlib and bzip2 readers of the builds without those
// libraries (archive/Inflate.h, archive/Bunzip.h) beside the libraries, as
// the sectors of a map are read (DecompressSector). The first byte chooses
// the stream's kind (even: zlib, odd: bzip2), the next two the size the
// sector claims; the rest is the stream. The verdicts differing (done, too
// long, short, damaged), or the output of a stream both read, is a bug.
#include <zlib.h>
#include <bzlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "archive/Bunzip.h"
#include "archive/Decompress.h"
#include "archive/Inflate.h"

namespace {

std::string LibraryVerdict(unsigned compression, std::string_view in, std::size_t size, std::string& out) {
  const char* error = DecompressSector(compression, in, out, size);
  if (!error) return "done";
  const std::string text = error;
  if (text.find("more than its size") != std::string::npos) return "too long";
  if (text.find("fewer bytes") != std::string::npos) return "short";
  return "damaged";
}

std::string OwnVerdict(TUnpacked result, const std::string& out, std::size_t size) {
  switch (result) {
    case TUnpacked::Done:
      return out.size() == size ? "done" : "short";
    case TUnpacked::TooLong:
      return "too long";
    case TUnpacked::Damaged:
      break;
  }
  return "damaged";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool bzip2 = data[0] & 1;
  const std::size_t claimed = data[1] | (std::size_t{data[2]} << 8);
  const std::string_view stream(reinterpret_cast<const char*>(data) + 3, size - 3);
  std::string fromLibrary;
  const std::string expected = LibraryVerdict(bzip2 ? CompressionBzip2 : CompressionZlib, stream, claimed, fromLibrary);
  std::string own;
  const TUnpacked result = bzip2 ? BunzipStream(stream, own, claimed) : InflateZlibStream(stream, own, claimed);
  if (OwnVerdict(result, own, claimed) != expected) std::abort();
  if (expected == "done" && own != fromLibrary) std::abort();
  if (own.size() > claimed + 1) std::abort();
  return 0;
}
