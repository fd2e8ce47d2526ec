// `vorlane format` on files, through the real executable, for what the
// golden cases cannot show: the bytes written, the file's permissions and
// links, a file that is no script, standard input, the diff applied by
// patch; and the platform layer's replacement of a file that changed after
// it was read.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FolderTest.h"
#include "RunVorlane.h"
#include "TempDir.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

// Both texts end their lines with CR LF, so a match shows that formatting keeps the line ends
// while it adds the four-space indent, spaces the "=" and drops the three trailing blanks.
const std::string Unformatted = "globals\r\ninteger x=1   \r\nendglobals\r\n";
const std::string Formatted = "globals\r\n    integer x = 1\r\nendglobals\r\n";

class FormatCommand : public TFolderTest {
 protected:
  // Only the prefix is passed on, so each run keeps the base class's default limit of 60 seconds.
  FormatCommand() : TFolderTest("vorlane-format-") {}
  // Binary mode keeps CR LF and zero bytes as given on each platform. A failed assertion here
  // returns from this helper only; the calling test goes on.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream file(Dir / name, std::ios::binary);
    file << bytes;
    ASSERT_TRUE(file.good());
  }
  // Answers the raw bytes, untranslated. A file that cannot be opened reads as an empty string,
  // just like an empty file.
  std::string Read(const std::string& name) {
    std::ifstream file(Dir / name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }
  // The names in the folder: no file is left behind by a write.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir)) names.push_back(Utf8(entry.path().filename()));
    // Directory iteration has no specified order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FormatCommand, WritesTheFormattedBytesAndLeavesNothingBeside) {
  Write("a.j", Unformatted);
  TRunResult run = Run({"format", "a.j"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Stdout, "a.j: formatted\n");
  EXPECT_EQ(Read("a.j"), Formatted);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.j"});
  // A second pass over the result must find nothing to do: status 0 and no output.
  run = Run({"format", "--check", "a.j"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Stdout, "");
}

// A comment loses only its trailing blanks: suppression comments still
// suppress, and the report is the one of the original.
TEST_F(FormatCommand, TheCheckReportsTheSameLinesAfterFormatting) {
  const std::string text =
      "globals\ninteger x = 1.5 // vorlane: ignore[type-mismatch]   \ninteger y=1.5   //   vorlane: ignore[type-mismatch]\t \n"
      "  real  z = 1  \n  integer w=  \"a\"\nendglobals\n";
  Write("a.j", text);
  const TRunResult before = Run({"a.j"});
  ASSERT_EQ(Run({"format", "a.j"}).Status, 0);
  // Without a real change to the file, comparing the two reports would prove nothing.
  EXPECT_NE(Read("a.j"), text);
  const TRunResult after = Run({"a.j"});
  EXPECT_EQ(after.Stdout, before.Stdout);
  EXPECT_EQ(after.Status, 1);
  EXPECT_NE(after.Stdout.find("a.j:5:"), std::string::npos);
}

TEST_F(FormatCommand, LeavesAFileThatIsNoScriptAsItIs) {
  // The length of 16 is needed because the literal holds zero bytes: built from the pointer alone,
  // the string would stop after the first 4. With the 1000 high bytes the file has 1016.
  const std::string binary = std::string("MPQ\x1a\0\0\0 globals\n", 16) + std::string(1000, '\xff');
  Write("map.j", binary);
  const TRunResult run = Run({"format", "map.j"});
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Stdout, "map.j:1: not formatted: it holds a zero byte, so it is no script text\n");
  EXPECT_EQ(Read("map.j"), binary);
  EXPECT_EQ(Names(), std::vector<std::string>{"map.j"});
}

#ifndef _WIN32
TEST_F(FormatCommand, KeepsPermissionsAndWritesThroughLinks) {
  Write("a.j", Unformatted);
  ASSERT_EQ(chmod((Dir / "a.j").c_str(), 0640), 0);
  // The relative target is resolved from the link's own folder, so link.j leads to the a.j beside
  // it.
  fs::create_symlink("a.j", Dir / "link.j");
  const TRunResult run = Run({"format", "link.j"});
  EXPECT_EQ(run.Status, 0) << run.Stdout;
  // Had the write replaced the name it was given, link.j would now be a regular file and a.j would
  // still hold the old text.
  EXPECT_TRUE(fs::is_symlink(Dir / "link.j"));
  EXPECT_EQ(Read("a.j"), Formatted);
  struct stat status;
  ASSERT_EQ(stat((Dir / "a.j").c_str(), &status), 0);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.j", "link.j"}));
}

TEST_F(FormatCommand, LeavesAFileItMayNotWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  Write("a.j", Unformatted);
  // Only the file is read-only; its folder still accepts new files and renames. The refusal must
  // therefore come from the file's own permissions.
  ASSERT_EQ(chmod((Dir / "a.j").c_str(), 0444), 0);
  const TRunResult run = Run({"format", "a.j"});
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Stdout, "a.j: not formatted: it cannot be written. Permission denied\n");
  EXPECT_EQ(Read("a.j"), Unformatted);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.j"});
}

TEST_F(FormatCommand, FormatsStandardInputToStandardOutput) {
  Write("a.j", Unformatted);
  Write("bad.j", "endif\n");
  const std::string vorlane = VORLANE_EXE;
  // Redirections need a shell. Its result is a wait status rather than the plain exit code, so the
  // checks only tell zero from nonzero.
  auto shell = [&](const std::string& command) {
    return std::system(("cd '" + Utf8(Dir) + "' && '" + vorlane + "' " + command).c_str());
  };
  EXPECT_EQ(shell("format - < a.j > out.j"), 0);
  EXPECT_EQ(Read("out.j"), Formatted);
  EXPECT_EQ(Read("a.j"), Unformatted);
  // A text it cannot format passes through as it is, and says why.
  EXPECT_NE(shell("format - < bad.j > out.j 2> err.txt"), 0);
  EXPECT_EQ(Read("out.j"), "endif\n");
  EXPECT_EQ(Read("err.txt"), "vorlane: -:1: not formatted: 'endif' closes no block that is open\n");
  // The shell empties out.j before the program starts, so the empty text read next means that
  // --check printed nothing, although out.j held "endif" before.
  EXPECT_NE(shell("format --check - < a.j > out.j"), 0);
  EXPECT_EQ(Read("out.j"), "");
}

TEST_F(FormatCommand, ItsDiffAppliedByPatchGivesTheFormattedFile) {
  if (std::system("patch --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no patch program";
  // Mixes CR LF and LF line ends, has runs of 2 and 20 blank lines for the collapse setting to act
  // on, and ends without a line break, all of which the diff must carry exactly.
  const std::string text =
      "function F takes nothing returns nothing\r\n\r\n\r\nif(x)then\nreturn\nendif\n" + std::string(20, '\n') +
      "set x=1\nendfunction";
  for (const char* collapse : {"false", "true"}) {
    SCOPED_TRACE(collapse);
    Write("vorlane.toml", std::string("[format]\ncollapse-blank-lines = ") + collapse + "\n");
    Write("a.j", text);
    const TRunResult diff = Run({"format", "--diff", "a.j"});
    EXPECT_EQ(diff.Status, 0);
    Write("a.diff", diff.Stdout);
    EXPECT_EQ(Read("a.j"), text);
    ASSERT_EQ(Run({"format", "a.j"}).Status, 0);
    const std::string formatted = Read("a.j");
    // The direct result is kept in memory and the original put back, because the patch must apply
    // to the same bytes the diff was made from.
    Write("a.j", text);
    // With -p0 patch takes the file names in the diff whole, without stripping leading folders.
    ASSERT_EQ(std::system(("cd '" + Utf8(Dir) + "' && patch -s -p0 < a.diff").c_str()), 0);
    EXPECT_EQ(Read("a.j"), formatted);
  }
}
#endif

// The platform's replacement, told the file's stamp when it was read: a
// file changed since then is left with its new bytes.
TEST_F(FormatCommand, AFileChangedAfterItWasReadIsLeftAlone) {
  Write("a.j", "old");
  const std::string name = Utf8(Dir / "a.j");
  int error = 0;
  std::FILE* file = OpenFileForReading(name.c_str(), error);
  ASSERT_NE(file, nullptr);
  TFileStamp stamp;
  ASSERT_TRUE(StampOfOpenFile(file, stamp));
  std::fclose(file);
  // The stamp now describes the earlier content: 3 bytes then, 17 now.
  Write("a.j", "changed meanwhile");
  EXPECT_EQ(ReplaceFileContent(name.c_str(), "formatted", stamp, error), TReplaceResult::Changed);
  EXPECT_EQ(Read("a.j"), "changed meanwhile");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.j"});

  // A stamp taken afresh after the change matches the file again, so the same call now replaces
  // it.
  file = OpenFileForReading(name.c_str(), error);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(StampOfOpenFile(file, stamp));
  std::fclose(file);
  EXPECT_EQ(ReplaceFileContent(name.c_str(), "formatted", stamp, error), TReplaceResult::Replaced);
  EXPECT_EQ(Read("a.j"), "formatted");
  // A missing target is a failure, not a change, and the last check shows that none.j was not
  // created.
  EXPECT_EQ(ReplaceFileContent(Utf8(Dir / "none.j").c_str(), "x", stamp, error), TReplaceResult::Failed);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.j"});
}

}  // namespace
