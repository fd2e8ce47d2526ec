// The zlib stream reader of the builds without zlib (archive/Inflate.h),
// beside zlib itself, which the native builds read sectors with
// (DecompressSector): the same output, and the same verdict on every
// damaged or truncated stream.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "archive/Decompress.h"
#include "archive/Inflate.h"

namespace {

// Each call makes one complete zlib stream: window bits 15 asks for the zlib header and Adler-32
// trailer around the deflate data, with a 32 KiB window. The checks here are EXPECT, since gtest's
// ASSERT returns without a value and cannot stand in a function that returns a string.
std::string Compress(const std::string& data, int level, int strategy) {
  // Zeroed, because deflateInit2 reads the allocator fields, and null there selects zlib's own
  // allocator.
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
  // The bound depends on the level and strategy, so it is asked for after deflateInit2. With that
  // much room, a single deflate call with Z_FINISH reaches Z_STREAM_END.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// What DecompressSector (zlib) says of a stream, in Inflate's words.
std::string ZlibVerdict(const std::string& in, std::size_t size, std::string& out) {
  // Null means success. The failures are told apart by their wording alone, and whatever matches
  // neither phrase counts as "damaged", so rewording those messages breaks the comparison.
  const char* error = DecompressSector(CompressionZlib, in, out, size);
  if (!error) return "done";
  const std::string text = error;
  if (text.find("more than its size") != std::string::npos) return "too long";
  if (text.find("fewer bytes") != std::string::npos) return "short";
  return "damaged";
}

// `out` must come in empty: InflateZlibStream appends, and the size compared below counts whatever
// was there before.
std::string OwnVerdict(const std::string& in, std::size_t size, std::string& out) {
  switch (InflateZlibStream(in, out, size)) {
    case TUnpacked::Done:
      // Done alone does not promise `size` bytes: a sound stream of 10 bytes read with a size of
      // 110 is "short", as with zlib.
      return out.size() == size ? "done" : "short";
    case TUnpacked::TooLong:
      return "too long";
    case TUnpacked::Damaged:
      break;
  }
  return "damaged";
}

// The bytes are compared for "done" alone; after a failure the two readers need agree on the
// verdict, not on the partial output.
void ExpectSameVerdict(const std::string& in, std::size_t size, const std::string& what) {
  std::string fromZlib;
  std::string own;
  const std::string expected = ZlibVerdict(in, size, fromZlib);
  EXPECT_EQ(OwnVerdict(in, size, own), expected) << what;
  if (expected == "done") {
    EXPECT_EQ(own, fromZlib) << what;
  }
  // One byte past the size is enough to know that a stream is too long, so output never grows
  // beyond that, even from a damaged stream.
  EXPECT_LE(own.size(), size + 1) << what;
}

// Texts that take every kind of block: repeats near and far, literals of
// every byte, runs, and stored blocks for what does not compress.
std::vector<std::string> Samples() {
  // A fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string script;
  for (int i = 0; i < 400; ++i)
    script += "function F" + std::to_string(i) + " takes unit u returns integer\n    return GetUnitTypeId(u) + " +
              std::to_string(i * 37) + "\nendfunction\n";
  std::string noise(5000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // The 70000 equal bytes exceed both the 32 KiB window and the 65535 bytes one stored block can
  // hold, so level 0 has to write several blocks.
  return {"", "a", std::string(70000, 'x'), script, noise, bytes + bytes + noise.substr(0, 300) + script.substr(0, 3000)};
}

TEST(InflateTest, ReadsWhatZlibWritesAtEveryLevelAndStrategy) {
  for (const std::string& data : Samples())
    for (int level : {0, 1, 6, 9})
      for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
        const std::string stream = Compress(data, level, strategy);
        const std::string what = std::to_string(data.size()) + " bytes, level " + std::to_string(level) +
                                 ", strategy " + std::to_string(strategy);
        // Text already in the output must survive, and must not count towards the size allowed,
        // which is that of the data alone.
        std::string out = "kept:";
        ASSERT_EQ(InflateZlibStream(stream, out, data.size()), TUnpacked::Done) << what;
        EXPECT_EQ(out, "kept:" + data) << what;
        // One byte less allowed: the output stops one past it.
        if (!data.empty()) {
          // Empty data is left out because its size minus one would wrap round to a huge limit.
          // For "a" the limit is 0, and the one byte past it is the whole text.
          std::string cut;
          EXPECT_EQ(InflateZlibStream(stream, cut, data.size() - 1), TUnpacked::TooLong) << what;
          EXPECT_EQ(cut, data) << what;
        }
      }
}

TEST(InflateTest, GivesZlibsVerdictOnEveryTruncationAndOnDamage) {
  std::mt19937 random(11);
  for (const std::string& data : Samples()) {
    const std::string stream = Compress(data, 6, Z_DEFAULT_STRATEGY);
    // The step is 1 below length 64, 2 from there and 11 at 640: the header and first codes are
    // cut at each byte, longer streams more sparsely.
    for (std::size_t length = 0; length < stream.size(); length += 1 + length / 64)
    {
      ExpectSameVerdict(stream.substr(0, length), data.size(), "cut to " + std::to_string(length));
      ExpectSameVerdict(stream.substr(0, length), data.size() / 2, "cut to " + std::to_string(length) + ", half the size");
    }
    for (int i = 0; i < 300; ++i) {
      std::string damaged = stream;
      const std::size_t at = random() % damaged.size();
      // Flipping a bit with XOR always changes the byte, while the random byte written below may
      // equal the one it replaces.
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << (random() % 8)));
      ExpectSameVerdict(damaged, data.size(), "bit flipped at " + std::to_string(at));
      ExpectSameVerdict(damaged, data.size() / 2, "bit flipped at " + std::to_string(at) + ", half the size claimed");
      damaged[random() % damaged.size()] = static_cast<char>(random());
      ExpectSameVerdict(damaged, data.size() + 100, "bytes changed, a larger size claimed");
    }
  }
}

// Hand-made streams for the rules that random damage seldom meets.
TEST(InflateTest, RefusesWhatZlibRefuses) {
  struct TCase {
    const char* What;
    std::vector<std::uint8_t> Bytes;
  };
  // Each header but the first is a multiple of 31, as the header check demands, so its stream gets
  // as far as the rule it is named for: 0x7918 is 31 * 1000, while 0x789d leaves 1. The Adler-32
  // of "a" is 00 62 00 62, one off from the last case.
  const std::vector<TCase> cases = {
      {"the header's check is wrong", {0x78, 0x9d, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
      {"not deflate", {0x79, 0x18, 0x03, 0x00}},
      {"a window larger than 32 KiB", {0x88, 0x98, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
      {"a preset dictionary", {0x78, 0xbb, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00}},
      {"block type 3", {0x78, 0x9c, 0x07, 0x00}},
      {"a stored block whose lengths disagree", {0x78, 0x9c, 0x01, 0x01, 0x00, 0xff, 0xfe, 0x41}},
      // A fixed block: literal 'a', then a match at distance 2 with one
      // byte out so far.
      {"a distance before the output's start", {0x78, 0x9c, 0x4b, 0x04, 0x42, 0x00}},
      {"no Adler-32", {0x78, 0x9c, 0x4b, 0x04, 0x00}},
      {"a wrong Adler-32", {0x78, 0x9c, 0x4b, 0x04, 0x00, 0x00, 0x62, 0x00, 0x63}},
  };
  for (const TCase& c : cases) {
    // Built from a range, since the streams hold zero bytes.
    const std::string stream(c.Bytes.begin(), c.Bytes.end());
    std::string fromZlib;
    std::string own;
    // "damaged" is spelled out for both readers, so agreeing on another verdict fails too. The
    // size of 16 is more than these streams put out, which keeps "too long" from hiding the fault.
    EXPECT_EQ(ZlibVerdict(stream, 16, fromZlib), "damaged") << c.What;
    EXPECT_EQ(OwnVerdict(stream, 16, own), "damaged") << c.What;
  }
  // The same 'a' with its right check reads.
  const std::string good = Compress("a", 6, Z_FIXED);
  // Guards against a reader that would pass the cases above by refusing everything.
  std::string out;
  EXPECT_EQ(OwnVerdict(good, 1, out), "done");
  EXPECT_EQ(out, "a");
}

}  // namespace
