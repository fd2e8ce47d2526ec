// The bzip2 stream reader of the builds without libbzip2 (archive/Bunzip.h),
// beside libbzip2 itself, which the native builds read sectors with
// (DecompressSector): the same output, and the same verdict on every
// damaged or truncated stream.
#include <gtest/gtest.h>

#if VORLANE_TEST_BZIP2
#include <bzlib.h>

#include <random>
#include <string>
#include <vector>

#include "archive/Bunzip.h"
#include "archive/Decompress.h"

namespace {

// The buffer allows for bzip2's worst growth, 1% plus 600 bytes, so data that does not shrink
// still fits. blockSize counts units of 100,000 bytes, and a workFactor of 0 means the library's
// default. EXPECT is used because ASSERT cannot return from a function that gives a value.
std::string Compress(const std::string& data, int blockSize, int workFactor) {
  unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 600);
  std::string out(size, '\0');
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                     static_cast<unsigned int>(data.size()), blockSize, 0, workFactor),
            BZ_OK);
  out.resize(size);
  return out;
}

// Sorts the error text into one of four verdicts. It depends on the wording of DecompressSector's
// messages: a reworded "more than its size" or "fewer bytes" would come out as "damaged".
std::string LibraryVerdict(const std::string& in, std::size_t size, std::string& out) {
  const char* error = DecompressSector(CompressionBzip2, in, out, size);
  if (!error) return "done";
  const std::string text = error;
  if (text.find("more than its size") != std::string::npos) return "too long";
  if (text.find("fewer bytes") != std::string::npos) return "short";
  return "damaged";
}

// Done says only that the stream ended well, so the length decides between "done" and "short". out
// must come in empty, since its whole length is compared with size.
std::string OwnVerdict(const std::string& in, std::size_t size, std::string& out) {
  switch (BunzipStream(in, out, size)) {
    case TUnpacked::Done:
      return out.size() == size ? "done" : "short";
    case TUnpacked::TooLong:
      return "too long";
    case TUnpacked::Damaged:
      break;
  }
  return "damaged";
}

// Bytes are compared only for "done"; after a failure just the verdicts have to agree.
void ExpectSameVerdict(const std::string& in, std::size_t size, const std::string& what) {
  std::string fromLibrary;
  std::string own;
  const std::string expected = LibraryVerdict(in, size, fromLibrary);
  EXPECT_EQ(OwnVerdict(in, size, own), expected) << what;
  if (expected == "done") {
    EXPECT_EQ(own, fromLibrary) << what;
  }
  // Whatever the verdict, the output may pass the claimed size by one byte at most.
  EXPECT_LE(own.size(), size + 1) << what;
}

// Runs of every length around the run-length coding's four bytes, a
// script, noise, every byte, and more than one block.
std::vector<std::string> Samples() {
  // A fixed seed gives the same noise in each run, so a failure can be repeated.
  std::mt19937 random(5);
  std::string runs;
  // Lengths go 1 to 8 one by one, then 10, 12, 14, 16, 19 and on to 281. Neighbouring runs get
  // different letters, so they don't merge into one.
  for (int length = 1; length < 300; length += 1 + length / 8) runs += std::string(length, static_cast<char>('a' + length % 26));
  std::string script;
  for (int i = 0; i < 300; ++i)
    script += "function F" + std::to_string(i) + " takes unit u returns integer\n    return GetUnitTypeId(u) + " +
              std::to_string(i * 37) + "\nendfunction\n";
  std::string noise(4000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // Over 250,000 bytes need several blocks at block size 1 but fit in one at block size 9.
  std::string blocks;
  while (blocks.size() < 250000) blocks += script + noise;
  return {"", "a", "aaaa", "aaaaa", std::string(1000, 'z'), runs, script, noise, bytes + runs, blocks};
}

TEST(BunzipTest, ReadsWhatLibbzip2WritesAtEveryBlockSize) {
  for (const std::string& data : Samples())
    for (int blockSize : {1, 9})
      for (int workFactor : {0, 1}) {
        const std::string stream = Compress(data, blockSize, workFactor);
        const std::string what = std::to_string(data.size()) + " bytes, blocks of " + std::to_string(blockSize) +
                                 "00k, work factor " + std::to_string(workFactor);
        // Text already in out must survive, and must not count towards the size limit.
        std::string out = "kept:";
        ASSERT_EQ(BunzipStream(stream, out, data.size()), TUnpacked::Done) << what;
        EXPECT_EQ(out, "kept:" + data) << what;
        // For empty data, size() - 1 would wrap round to a huge limit.
        if (!data.empty()) {
          std::string cut;
          EXPECT_EQ(BunzipStream(stream, cut, data.size() - 1), TUnpacked::TooLong) << what;
          // The byte over the limit is still written: "aaaa" with a limit of 3 gives TooLong and
          // all four bytes.
          EXPECT_EQ(cut, data) << what;
        }
      }
}

TEST(BunzipTest, GivesLibbzip2sVerdictOnEveryTruncationAndOnDamage) {
  std::mt19937 random(13);
  for (const std::string& data : Samples()) {
    if (data.size() > 100000) continue;  // the damage of one block shows as well
    const std::string stream = Compress(data, 1, 0);
    // Each length below 64 is tried, then the steps widen: by 2 from 64, by 3 from about 128.
    for (std::size_t length = 0; length < stream.size(); length += 1 + length / 64)
    {
      ExpectSameVerdict(stream.substr(0, length), data.size(), "cut to " + std::to_string(length));
      // With half the size claimed, a stream can be both too long and damaged, so both readers
      // must meet the same fault first.
      ExpectSameVerdict(stream.substr(0, length), data.size() / 2, "cut to " + std::to_string(length) + ", half the size");
    }
    for (int i = 0; i < 300; ++i) {
      std::string damaged = stream;
      const std::size_t at = random() % damaged.size();
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << (random() % 8)));
      ExpectSameVerdict(damaged, data.size(), "bit flipped at " + std::to_string(at));
      ExpectSameVerdict(damaged, data.size() / 2, "bit flipped at " + std::to_string(at) + ", half the size claimed");
      // This change comes on top of the flipped bit.
      damaged[random() % damaged.size()] = static_cast<char>(random());
      ExpectSameVerdict(damaged, data.size() + 100, "bytes changed, a larger size claimed");
    }
  }
}

// Streams for the checks that random damage seldom meets.
TEST(BunzipTest, RefusesWhatLibbzip2Refuses) {
  const std::string good = Compress("hello, bzip2", 9, 0);
  struct TCase {
    const char* What;
    std::string Stream;
  };
  std::string badLevel = good;
  // A stream starts with "BZh" and a digit from 1 to 9, the block size; the first block's magic
  // follows at offset 4.
  badLevel[3] = '0';
  std::string notBzip = good;
  notBzip[2] = 'H';
  std::string badBlockMagic = good;
  badBlockMagic[4] ^= 0x01;
  std::string badCombined = good;
  // The combined CRC is the last 32 bits before the padding of under a byte, so the last byte but
  // one lies wholly inside it.
  badCombined[badCombined.size() - 2] ^= 0x10;
  const std::vector<TCase> cases = {
      {"a block size of 0", badLevel},     {"no 'BZh'", notBzip},
      {"no block's magic", badBlockMagic}, {"the stream's CRC", badCombined},
      {"the end of stream cut off", good.substr(0, good.size() - 6)},
  };
  for (const TCase& c : cases) {
    std::string fromLibrary;
    std::string own;
    EXPECT_EQ(LibraryVerdict(c.Stream, 64, fromLibrary), "damaged") << c.What;
    EXPECT_EQ(OwnVerdict(c.Stream, 64, own), "damaged") << c.What;
  }
  std::string out;
  // The undamaged stream passes at its exact size, 12 bytes, so the refusals above come from the
  // changes.
  EXPECT_EQ(OwnVerdict(good, 12, out), "done");
  EXPECT_EQ(out, "hello, bzip2");
}

}  // namespace

// libbzip2's own table, which bzlib.h does not declare. It stands outside the unnamed namespace,
// where it would get internal linkage and not reach the library's.
extern "C" int BZ2_rNums[512];

TEST(BunzipTest, FlipsARandomisedBlocksBitsWhereLibbzip2Does) {
  for (int i = 0; i < 512; ++i) ASSERT_EQ(BunzipRandomGaps()[i], BZ2_rNums[i]) << i;
  // A block of 3000 bytes (more than the first gap) made randomised: both
  // read the same bytes, which no longer match the CRC.
  std::string data;
  // No two neighbouring bytes are equal, so the run-length coding leaves the data as it is.
  for (int i = 0; i < 3000; ++i) data += static_cast<char>('a' + (i * 7) % 23);
  std::string stream = Compress(data, 9, 0);
  // Offset 14 follows the 4-byte header, the 6-byte block magic and the 4-byte block CRC; its top
  // bit is the randomised flag.
  stream[14] = static_cast<char>(stream[14] | 0x80);
  bz_stream library{};
  ASSERT_EQ(BZ2_bzDecompressInit(&library, 0, 0), BZ_OK);
  std::string fromLibrary(data.size(), '\0');
  library.next_in = stream.data();
  library.avail_in = static_cast<unsigned>(stream.size());
  library.next_out = fromLibrary.data();
  library.avail_out = static_cast<unsigned>(fromLibrary.size());
  // The CRC is checked after the block's bytes are written out, so they can be compared despite
  // the error.
  EXPECT_EQ(BZ2_bzDecompress(&library), BZ_DATA_ERROR);
  fromLibrary.resize(fromLibrary.size() - library.avail_out);
  BZ2_bzDecompressEnd(&library);
  std::string own;
  EXPECT_EQ(BunzipStream(stream, own, data.size()), TUnpacked::Damaged);
  EXPECT_EQ(own, fromLibrary);
  // Without this, two readers that both ignored the flag would pass too.
  EXPECT_NE(own, data);
}

#endif
