// The scan levels (scanner/ByteRuns.h) against the scalar one: the same
// tokens, name-table entries and diagnostics on texts built at the edges of
// a block, on every golden case's files, on the fuzz corpus and on random
// bytes, in both of the scanner's modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ScanLevelTrace.h"
#include "scanner/ByteRuns.h"

namespace fs = std::filesystem;

namespace {

std::vector<TScanLevel> BlockLevels() {
  std::vector<TScanLevel> levels;
  for (TScanLevel level : {slSse2, slAvx2})
    if (ScanLevelAvailable(level)) levels.push_back(level);
  return levels;
}

// Every block level gives the scalar level's trace of each text. Answers
// the number of texts that differed (each reported once).
int CountDifferences(const std::vector<std::string>& texts) {
  int differing = 0;
  for (const std::string& text : texts)
    for (bool streaming : {false, true}) {
      const std::string expected = ScanTrace(text, slScalar, streaming);
      for (TScanLevel level : BlockLevels()) {
        const std::string got = ScanTrace(text, level, streaming);
        if (got == expected) continue;
        // The first few in full; the count says how many more.
        if (++differing > 3) continue;
        ADD_FAILURE() << ScanLevelName(level) << (streaming ? ", streaming" : "") << ": text of " << text.size()
                      << " bytes\n"
                      << testing::PrintToString(text) << "\nscalar:\n"
                      << expected << "\n" << ScanLevelName(level) << ":\n" << got;
      }
    }
  return differing;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The files of a golden case: each "=== file NAME" section's lines.
std::vector<std::string> GoldenCaseFiles(const std::string& text) {
  std::vector<std::string> files;
  std::istringstream lines(text);
  std::string line;
  std::string* file = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("===", 0) == 0) {
      file = line.rfind("=== file ", 0) == 0 ? &files.emplace_back() : nullptr;
      continue;
    }
    if (file) *file += line + "\n";
  }
  return files;
}

class ScanLevels : public testing::Test {
 protected:
  void SetUp() override {
    if (BlockLevels().empty()) GTEST_SKIP() << "this processor has no block level";
  }
};

// Runs that end at every place around the 16- and 32-byte blocks and the
// end of the buffer, the classes' edge bytes, and texts cut inside a token.
TEST_F(ScanLevels, TheEdgesOfBlocksAndClasses) {
  std::vector<std::string> texts;
  // Identifiers, comments and strings of every length from 1 to 70, alone
  // (ending at the buffer's end), then followed by another token, each
  // after 0 to 33 bytes of other tokens so that they start at every offset
  // from a block.
  for (int lead = 0; lead <= 33; lead += 3)
    for (int length = 1; length <= 70; ++length) {
      const std::string before(static_cast<std::size_t>(lead), ' ');
      const std::string name(static_cast<std::size_t>(length), 'a' + length % 26);
      const std::string body(static_cast<std::size_t>(length), 'x');
      for (const std::string& token : {name, "_" + name.substr(1), "Z9" + name, "//" + body, "\"" + body + "\""})
        for (const char* after : {"", "\n", "\r\n", "(", " x", "\"", "\\", "\r"}) texts.push_back(before + token + after);
    }
  // Every byte value inside, before and after a name, a comment and a
  // string: the bytes next to each class's range ('/', ':', '@', '[', '`',
  // '{', 0x10 to 0x19, 0x7f), high bytes, control bytes, a zero byte (the
  // text ends there).
  for (int c = 0; c < 256; ++c) {
    const std::string byte(1, static_cast<char>(c));
    texts.push_back("name" + byte + "rest_of_a_longer_name" + byte + "x");
    texts.push_back("x" + byte + "abcdefghijklmnopqrstuvwxyz0123456789_ABCDEF" + byte);
    texts.push_back("// comment " + byte + " more text of the comment" + byte + "\nx");
    texts.push_back("\"string " + byte + " more text of the string\\" + byte + "\" x");
  }
  // Escapes and line breaks inside strings at block edges; suppression
  // comments; names of exactly 15, 16 and 17 bytes, which the table tells
  // from each other by their words.
  for (int length = 10; length <= 40; ++length) {
    const std::string fill(static_cast<std::size_t>(length), 'q');
    texts.push_back("\"" + fill + "\\n\\\"\\q\r\n" + fill + "\\\r\n\"");
    texts.push_back("// vorlane: ignore" + fill + "\nx //" + fill);
    texts.push_back("abcdefghijklmno abcdefghijklmnop abcdefghijklmnopq abcdefghijklmnop" + fill);
  }
  EXPECT_EQ(CountDifferences(texts), 0);
}

TEST_F(ScanLevels, GoldenCasesAndTheFuzzCorpus) {
  std::vector<std::string> texts;
  const fs::path data = VORLANE_TEST_DATA;
  for (const auto& entry : fs::recursive_directory_iterator(data / "golden"))
    if (entry.path().extension() == ".test") {
      const std::string text = ReadWhole(entry.path());
      texts.push_back(text);
      for (std::string& file : GoldenCaseFiles(text)) texts.push_back(std::move(file));
    }
  const std::size_t golden = texts.size();
  for (const auto& entry : fs::directory_iterator(data.parent_path() / "fuzz" / "corpus"))
    texts.push_back(ReadWhole(entry.path()));
  ASSERT_GT(golden, 100u);
  ASSERT_GT(texts.size(), golden);
  EXPECT_EQ(CountDifferences(texts), 0);
}

// Random bytes drawn from alphabets that make runs of each class likely.
TEST_F(ScanLevels, RandomBytes) {
  const std::vector<std::string> alphabets = {
      "abcXYZ_09 \t\n\r\"\\/'$.()",
      "aaaaaaaaaaaaaaaaaaab_",
      "////\n\r \"\"\\\\xy",
      std::string("\x00\x01\x10\x19\x1f\x20\x2f\x30\x39\x3a\x40\x41\x5a\x5b\x5f\x60\x61\x7a\x7b\x7f\x80\xc1\xff", 23),
  };
  std::mt19937 random(20240611);
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i) {
    std::string text(random() % 200, ' ');
    for (char& c : text) {
      if (i % 5 == 4) {
        c = static_cast<char>(random() % 256);
        continue;
      }
      const std::string& alphabet = alphabets[static_cast<std::size_t>(i) % alphabets.size()];
      c = alphabet[random() % alphabet.size()];
    }
    texts.push_back(std::move(text));
  }
  EXPECT_EQ(CountDifferences(texts), 0);
}

}  // namespace
