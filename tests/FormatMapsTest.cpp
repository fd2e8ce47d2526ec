// The formatter on the real scripts beside the source tree (the game's
// natives, its Blizzard.j, a large map): each is formatted, and formatted
// again to the same text, with the original's tokens (comments byte for
// byte up to their last visible byte), its line count, and the same check
// report, line for line, before and after.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunVorlane.h"
#include "TempDir.h"
#include "format/Formatter.h"
#include "scanner/TokenStream.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The tokens, a comment up to its last visible byte, and the number of line
// breaks, counted by the scanner.
std::vector<std::string> TokensOf(std::string_view text) {
  std::vector<std::string> tokens;
  TTokenStream stream(text);
  for (const TStreamToken* token = &stream.Next(); token->Kind != ttEnd; token = &stream.Next()) {
    std::string bytes(stream.Text(*token));
    if (token->Kind == ttComment) bytes.erase(bytes.find_last_not_of(" \t") + 1);
    tokens.push_back(std::to_string(token->Kind) + ":" + bytes);
  }
  return tokens;
}

TEST(FormatRealScripts, KeepTheirTokensLinesAndChecks) {
  const fs::path scripts = fs::path(VORLANE_MAPS_DIR) / "scripts";
  if (!fs::exists(scripts / "dota.j"))
    GTEST_SKIP() << "no real scripts in " << scripts << " (../shared/maps beside the source tree; -DVORLANE_MAPS_DIR=DIR)";
  const fs::path before = MakeTempDir("format-before"), after = MakeTempDir("format-after");
  std::size_t changedLines = 0;
  for (const char* name : {"common.j", "Blizzard.j", "common.ai", "dota.j", "reforged-common.j", "reforged-blizzard.j"}) {
    SCOPED_TRACE(name);
    const std::string original = ReadFile(scripts / name);
    ASSERT_FALSE(original.empty());
    const TFormatResult result = FormatText(original, {});
    ASSERT_TRUE(result.Formatted) << "refused at line " << result.Refusal.Line;
    EXPECT_EQ(TokensOf(result.Text), TokensOf(original));
    const TFormatResult again = FormatText(result.Text, {});
    ASSERT_TRUE(again.Formatted);
    EXPECT_TRUE(again.Text == result.Text) << "formatting twice changes the text";
    std::istringstream a(original), b(std::string(result.Text.begin(), result.Text.end()));
    std::string lineA, lineB;
    std::size_t lines = 0;
    while (std::getline(a, lineA)) {
      ASSERT_TRUE(std::getline(b, lineB)) << "the formatted text ends at line " << lines;
      ++lines;
      changedLines += lineA != lineB;
    }
    EXPECT_FALSE(std::getline(b, lineB)) << "the formatted text has more lines";
    WriteFile(before / name, original);
    WriteFile(after / name, result.Text);
  }
  EXPECT_GT(changedLines, 0u);  // the scripts were laid out anew, not passed through
  // The checks of each script after its natives, in both profiles.
  const std::vector<std::vector<std::string>> runs = {
      {"common.j", "Blizzard.j", "dota.j"},
      {"--profile", "game", "common.j", "Blizzard.j", "dota.j"},
      {"common.j", "common.ai"},
      {"reforged-common.j", "reforged-blizzard.j"},
  };
  for (const std::vector<std::string>& run : runs) {
    const TRunResult original = RunVorlane(run, before, TStdout::Capture, 300);
    const TRunResult formatted = RunVorlane(run, after, TStdout::Capture, 300);
    EXPECT_FALSE(original.Stdout.empty());
    EXPECT_EQ(formatted.Stdout, original.Stdout) << run.back();
    EXPECT_EQ(formatted.Status, original.Status) << run.back();
  }
  // Windows may refuse to remove a folder a program has just run in.
  std::error_code ignored;
  fs::remove_all(before, ignored);
  fs::remove_all(after, ignored);
}

}  // namespace
