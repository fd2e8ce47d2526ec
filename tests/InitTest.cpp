// Finding the natives by name, and `vorlane init` on folders that could hold
// it up or lead it astray: links in loops, hidden and unreadable folders,
// natives far too large to be the game's, more entries than the search
// looks at, the root folder, a vorlane.toml that is a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "RunVorlane.h"
#include "TempDir.h"
#include "project/NativesSearch.h"

namespace fs = std::filesystem;

namespace {

class InitTest : public testing::Test {
 protected:
  void SetUp() override { Dir = MakeTempDir("vorlane-init-"); }
  void TearDown() override {
    std::error_code error;
    fs::permissions(Dir / "locked", fs::perms::owner_all, error);
    fs::remove_all(Dir, error);
  }
  void Write(const std::string& name, const std::string& text = "") {
    fs::create_directories((Dir / name).parent_path());
    std::ofstream(Dir / name, std::ios::binary) << text;
  }
  std::string Found(const TFoundNatives& found, TNativesName name) const {
    return found.Taken[name].empty() ? "" : found.Taken[name].lexically_relative(Dir).generic_string();
  }

  fs::path Dir;
};

}  // namespace

TEST_F(InitTest, NamesInAnyCaseAndTheChoiceBetweenTwo) {
  Write("deep/er/COMMON.J");
  Write("common.j");
  Write("x/Scripts/common.j");
  Write("b/blizzard.j");
  Write("a/Blizzard.j");
  Write(".hidden/common.ai");
  Write("maps/a.j");
  Write("maps/b.AI");
  Write("maps/c.W3X");
  const TFoundNatives found = FindNatives(Dir);
  EXPECT_EQ(Found(found, nnCommon), "x/Scripts/common.j");   // a scripts folder first
  ASSERT_EQ(found.Others[nnCommon].size(), 2u);
  EXPECT_EQ(found.Others[nnCommon][0].lexically_relative(Dir).generic_string(), "common.j");  // then the shallower
  EXPECT_EQ(Found(found, nnBlizzard), "a/Blizzard.j");       // then the path that sorts first
  EXPECT_EQ(Found(found, nnCommonAi), "");                   // hidden folders are not searched
  EXPECT_EQ(found.Scripts, 2u);
  EXPECT_EQ(found.Maps, 1u);
  EXPECT_FALSE(found.Stopped);
  EXPECT_EQ(OtherNativesPatterns(found, Dir),
            (std::vector<std::string>{"common.j", "deep/er/COMMON.J", "b/blizzard.j"}));
}

TEST_F(InitTest, TheSearchStopsAtItsLimit) {
  for (int i = 0; i < 50; ++i) Write("a/" + std::to_string(i) + ".j");
  Write("z/common.j");  // breadth first: reached only after a/'s entries
  const TFoundNatives all = FindNatives(Dir);
  EXPECT_EQ(Found(all, nnCommon), "z/common.j");
  const TFoundNatives cut = FindNatives(Dir, 40);
  EXPECT_TRUE(cut.Stopped);
  EXPECT_EQ(Found(cut, nnCommon), "");
  EXPECT_LE(cut.Scripts, 40u);
}

#ifndef _WIN32
TEST_F(InitTest, LinksAreNotFollowedAndHugeFilesArePassedOver) {
  Write("natives/common.j");
  fs::create_directory_symlink(Dir, Dir / "loop");                 // a link back up
  fs::create_symlink(Dir / "two", Dir / "one");                    // a loop of links
  fs::create_symlink(Dir / "one", Dir / "two");
  fs::create_symlink(Dir / "natives/common.j", Dir / "Blizzard.j");  // a link named as natives
  Write("big/common.ai");
  fs::resize_file(Dir / "big/common.ai", std::uintmax_t{5} << 30);  // sparse: nothing is read
  const TFoundNatives found = FindNatives(Dir);
  EXPECT_EQ(Found(found, nnCommon), "natives/common.j");
  EXPECT_TRUE(found.Others[nnCommon].empty());
  EXPECT_EQ(Found(found, nnBlizzard), "");
  EXPECT_EQ(Found(found, nnCommonAi), "");
  ASSERT_EQ(found.TooLarge.size(), 1u);
  EXPECT_EQ(found.TooLarge[0].lexically_relative(Dir).generic_string(), "big/common.ai");
  TRunResult run = RunVorlane({"init"}, Dir);
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_NE(run.Stdout.find("Passed over big/common.ai: larger than the 64 MiB"), std::string::npos) << run.Stdout;
}

TEST_F(InitTest, AnUnreadableFolderIsNamedAndPassedOver) {
  if (geteuid() == 0) GTEST_SKIP() << "root can read every folder";
  Write("locked/common.j");
  Write("open/Blizzard.j");
  fs::permissions(Dir / "locked", fs::perms::none);
  const TFoundNatives found = FindNatives(Dir);
  EXPECT_EQ(Found(found, nnCommon), "");
  EXPECT_EQ(Found(found, nnBlizzard), "open/Blizzard.j");
  ASSERT_EQ(found.UnreadableCount, 1u);
  EXPECT_NE(found.Unreadable[0].find("locked"), std::string::npos);
}

// Nothing is written but a new vorlane.toml in the folder: not through a
// link of that name (even one that leads nowhere), not into the root folder.
TEST_F(InitTest, NothingIsWrittenOutsideTheFolder) {
  fs::create_directory(Dir / "project");
  fs::create_symlink(Dir / "outside.toml", Dir / "project/vorlane.toml");
  TRunResult linked = RunVorlane({"init"}, Dir / "project");
  EXPECT_EQ(linked.Status, 1);
  EXPECT_NE(linked.Stderr.find("vorlane.toml is here already"), std::string::npos) << linked.Stderr;
  EXPECT_FALSE(fs::exists(Dir / "outside.toml"));
  const bool rootHadOne = fs::exists(fs::symlink_status("/vorlane.toml"));
  TRunResult root = RunVorlane({"init"}, "/");
  EXPECT_EQ(root.Status, 1);
  EXPECT_NE(root.Stderr.find("into the root folder"), std::string::npos) << root.Stderr;
  EXPECT_EQ(fs::exists(fs::symlink_status("/vorlane.toml")), rootHadOne);
  EXPECT_EQ(root.Stdout, "");
}
#endif
