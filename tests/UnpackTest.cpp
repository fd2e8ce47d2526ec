// The readers of zlib and bzip2 streams of the builds without the libraries
// (archive/Inflate.h, archive/Bunzip.h), beside the libraries themselves,
// which the native builds read sectors with (DecompressSector): the same
// output for what the libraries write, and the same verdict on every
// truncated or damaged stream.
#include <gtest/gtest.h>

#include <zlib.h>
#if VORLANE_TEST_BZIP2
#include <bzlib.h>
#endif

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "archive/Bunzip.h"
#include "archive/Decompress.h"
#include "archive/Inflate.h"

namespace {

std::string Deflate(const std::string& data, int level, int strategy) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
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

#if VORLANE_TEST_BZIP2
std::string Bzip2(const std::string& data, int blockSize, int workFactor) {
  unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 600);
  std::string out(size, '\0');
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                     static_cast<unsigned int>(data.size()), blockSize, 0, workFactor),
            BZ_OK);
  out.resize(size);
  return out;
}
#endif

// A reader beside its library: how the library writes a stream (in each of
// its ways), the sector's compression bit, and the reader.
struct TReader {
  const char* Name;
  std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> Writers;
  unsigned Compression;
  TUnpacked (*Own)(std::string_view, std::string&, std::size_t);
};

std::vector<TReader> Readers() {
  std::vector<TReader> readers;
  TReader zlib{"zlib", {}, CompressionZlib, InflateZlibStream};
  for (int level : {0, 1, 6, 9})
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED})
      zlib.Writers.push_back({"level " + std::to_string(level) + ", strategy " + std::to_string(strategy),
                              [=](const std::string& data) { return Deflate(data, level, strategy); }});
  readers.push_back(zlib);
#if VORLANE_TEST_BZIP2
  TReader bzip2{"bzip2", {}, CompressionBzip2, BunzipStream};
  for (int blockSize : {1, 9})
    for (int workFactor : {0, 1})
      bzip2.Writers.push_back({"blocks of " + std::to_string(blockSize) + "00k, work factor " + std::to_string(workFactor),
                               [=](const std::string& data) { return Bzip2(data, blockSize, workFactor); }});
  readers.push_back(bzip2);
#endif
  return readers;
}

// What the library's reading of a sector says of a stream, and the reader's.
std::string LibraryVerdict(const TReader& reader, const std::string& in, std::size_t size, std::string& out) {
  const char* error = DecompressSector(reader.Compression, in, out, size);
  if (!error) return "done";
  const std::string text = error;
  if (text.find("more than its size") != std::string::npos) return "too long";
  if (text.find("fewer bytes") != std::string::npos) return "short";
  return "damaged";
}

std::string OwnVerdict(const TReader& reader, const std::string& in, std::size_t size, std::string& out) {
  switch (reader.Own(in, out, size)) {
    case TUnpacked::Done:
      return out.size() == size ? "done" : "short";
    case TUnpacked::TooLong:
      return "too long";
    case TUnpacked::Damaged:
      break;
  }
  return "damaged";
}

void ExpectSameVerdict(const TReader& reader, const std::string& in, std::size_t size, const std::string& what) {
  std::string fromLibrary;
  std::string own;
  const std::string expected = LibraryVerdict(reader, in, size, fromLibrary);
  EXPECT_EQ(OwnVerdict(reader, in, size, own), expected) << reader.Name << ": " << what;
  if (expected == "done") {
    EXPECT_EQ(own, fromLibrary) << reader.Name << ": " << what;
  }
  EXPECT_LE(own.size(), size + 1) << reader.Name << ": " << what;
}

// Texts for every kind of block: runs of every length around bzip2's
// run-length bytes, repeats near and far, literals of every byte, noise that
// does not compress, and more than one bzip2 block.
std::vector<std::string> Samples() {
  std::mt19937 random(7);
  std::string runs;
  for (int length = 1; length < 300; length += 1 + length / 8) runs += std::string(length, static_cast<char>('a' + length % 26));
  std::string script;
  for (int i = 0; i < 300; ++i)
    script += "function F" + std::to_string(i) + " takes unit u returns integer\n    return GetUnitTypeId(u) + " +
              std::to_string(i * 37) + "\nendfunction\n";
  std::string noise(4000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  std::string large;
  while (large.size() < 250000) large += script + noise;
  return {"", "a", "aaaa", "aaaaa", std::string(70000, 'x'), runs, script, noise, bytes + runs, large};
}

TEST(UnpackTest, ReadsWhatTheLibraryWritesInEachOfItsWays) {
  for (const TReader& reader : Readers())
    for (const auto& [way, write] : reader.Writers)
      for (const std::string& data : Samples()) {
        const std::string stream = write(data);
        const std::string what = std::string(reader.Name) + ", " + way + ", " + std::to_string(data.size()) + " bytes";
        std::string out = "kept:";
        ASSERT_EQ(reader.Own(stream, out, data.size()), TUnpacked::Done) << what;
        EXPECT_EQ(out, "kept:" + data) << what;
        // One byte less allowed: the output stops one past it.
        if (!data.empty()) {
          std::string cut;
          EXPECT_EQ(reader.Own(stream, cut, data.size() - 1), TUnpacked::TooLong) << what;
          EXPECT_EQ(cut, data) << what;
        }
      }
}

TEST(UnpackTest, GivesTheLibrarysVerdictOnEveryTruncationAndOnDamage) {
  std::mt19937 random(11);
  for (const TReader& reader : Readers())
    for (const std::string& data : Samples()) {
      if (data.size() > 100000) continue;  // damage to one block shows as well
      const std::string stream = reader.Writers[reader.Writers.size() / 2].second(data);
      for (std::size_t length = 0; length < stream.size(); length += 1 + length / 64) {
        ExpectSameVerdict(reader, stream.substr(0, length), data.size(), "cut to " + std::to_string(length));
        ExpectSameVerdict(reader, stream.substr(0, length), data.size() / 2, "cut, half the size");
      }
      for (int i = 0; i < 300; ++i) {
        std::string damaged = stream;
        const std::size_t at = random() % damaged.size();
        damaged[at] = static_cast<char>(damaged[at] ^ (1 << (random() % 8)));
        ExpectSameVerdict(reader, damaged, data.size(), "bit flipped at " + std::to_string(at));
        ExpectSameVerdict(reader, damaged, data.size() / 2, "bit flipped, half the size claimed");
        damaged[random() % damaged.size()] = static_cast<char>(random());
        ExpectSameVerdict(reader, damaged, data.size() + 100, "bytes changed, a larger size claimed");
      }
    }
}

// Hand-made zlib streams for the rules that random damage seldom meets.
TEST(UnpackTest, InflateRefusesWhatZlibRefuses) {
  const TReader zlib = Readers().front();
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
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
  for (const auto& [what, bytes] : cases) {
    const std::string stream(bytes.begin(), bytes.end());
    std::string fromZlib;
    std::string own;
    EXPECT_EQ(LibraryVerdict(zlib, stream, 16, fromZlib), "damaged") << what;
    EXPECT_EQ(OwnVerdict(zlib, stream, 16, own), "damaged") << what;
  }
  // A fixed block with a length symbol that zlib refuses (286 or 287, which
  // the fixed code has but no length), found by fuzzing: a reader more
  // lenient than zlib (libdeflate is) reads 600 bytes whose check matches.
  const std::string reserved("\x78\x9c\xab\xaa\x1a\x05\xe3\x80\xfa\x00\x00\xba\x31\x1e\x00", 15);
  std::string fromZlib, own;
  EXPECT_EQ(LibraryVerdict(zlib, reserved, 600, fromZlib), "damaged");
  EXPECT_EQ(OwnVerdict(zlib, reserved, 600, own), "damaged");
  // The same 'a' with its right check reads.
  std::string out;
  EXPECT_EQ(OwnVerdict(zlib, {"\x78\x9c\x4b\x04\x00\x00\x62\x00\x62", 9}, 1, out), "done");
  EXPECT_EQ(out, "a");
}

#if VORLANE_TEST_BZIP2
TEST(UnpackTest, BunzipRefusesWhatLibbzip2Refuses) {
  const TReader bzip2 = Readers().back();
  const std::string good = Bzip2("hello, bzip2", 9, 0);
  std::string badLevel = good;
  badLevel[3] = '0';
  std::string notBzip = good;
  notBzip[2] = 'H';
  std::string badBlockMagic = good;
  badBlockMagic[4] ^= 0x01;
  std::string badCombined = good;
  badCombined[badCombined.size() - 2] ^= 0x10;
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a block size of 0", badLevel},     {"no 'BZh'", notBzip},
      {"no block's magic", badBlockMagic}, {"the stream's CRC", badCombined},
      {"the end of stream cut off", good.substr(0, good.size() - 6)},
  };
  for (const auto& [what, stream] : cases) {
    std::string fromLibrary;
    std::string own;
    EXPECT_EQ(LibraryVerdict(bzip2, stream, 64, fromLibrary), "damaged") << what;
    EXPECT_EQ(OwnVerdict(bzip2, stream, 64, own), "damaged") << what;
  }
  std::string out;
  EXPECT_EQ(OwnVerdict(bzip2, good, 12, out), "done");
  EXPECT_EQ(out, "hello, bzip2");
  // A randomised block whose run goes past its end once the output is
  // full (found by fuzzing): libbzip2 stops at the full output before it
  // reads on, so the stream is too long, not damaged.
  const std::string randomised("BZh11AY&SYD\xa4\x30\x3d\x80\x00\x00\x41\x00\x20\x00\x20\x00\x20\x00\x21\x00"
                               "\x82\x0b\x50\xbc\x90\x44\xa4\x30\x3d", 36);
  std::string fromLibrary, own;
  EXPECT_EQ(LibraryVerdict(bzip2, randomised, 5, fromLibrary), "too long");
  EXPECT_EQ(OwnVerdict(bzip2, randomised, 5, own), "too long");
  EXPECT_EQ(own, fromLibrary);
}
#endif

}  // namespace

#if VORLANE_TEST_BZIP2
extern "C" int BZ2_rNums[512];

TEST(UnpackTest, BunzipFlipsARandomisedBlocksBitsWhereLibbzip2Does) {
  for (int i = 0; i < 512; ++i) ASSERT_EQ(BunzipRandomGaps()[i], BZ2_rNums[i]) << i;
  // A block of 3000 bytes (more than the first gap) made randomised: both
  // read the same bytes, which no longer match the block's CRC.
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>('a' + (i * 7) % 23);
  std::string stream = Bzip2(data, 9, 0);
  stream[14] = static_cast<char>(stream[14] | 0x80);  // the bit after the block's CRC
  bz_stream library{};
  ASSERT_EQ(BZ2_bzDecompressInit(&library, 0, 0), BZ_OK);
  std::string fromLibrary(data.size(), '\0');
  library.next_in = stream.data();
  library.avail_in = static_cast<unsigned>(stream.size());
  library.next_out = fromLibrary.data();
  library.avail_out = static_cast<unsigned>(fromLibrary.size());
  EXPECT_EQ(BZ2_bzDecompress(&library), BZ_DATA_ERROR);
  fromLibrary.resize(fromLibrary.size() - library.avail_out);
  BZ2_bzDecompressEnd(&library);
  std::string own;
  EXPECT_EQ(BunzipStream(stream, own, data.size()), TUnpacked::Damaged);
  EXPECT_EQ(own, fromLibrary);
  EXPECT_NE(own, data);
}
#endif
