// The command-line driver through the real `vorlane` executable, for what the
// golden case files cannot express: line ends other than a line feed, a last
// line without a line break, zero and high bytes, directories and unreadable
// files, standard output that cannot be written, and a very large file.
#include <string.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunVorlane.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

class DriverTest : public testing::Test {
 protected:
  void SetUp() override { Dir = MakeTempDir("vorlane-driver-"); }
  void TearDown() override {
    std::error_code error;
    fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(Dir, error);
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream file(Dir / name, std::ios::binary);
    file << bytes;
    ASSERT_TRUE(file.good());
  }

  TRunResult Run(const std::vector<std::string>& args, TStdout mode = TStdout::Capture) {
    TRunResult run = RunVorlane(args, Dir, mode);
    EXPECT_FALSE(run.TimedOut) << "vorlane did not finish";
    EXPECT_EQ(run.Signal, 0) << "vorlane was killed by signal " << run.Signal;
    return run;
  }

  // Checks one file and answers the standard output.
  std::string CheckOne(const std::string& bytes, int expectedStatus) {
    Write("f.j", bytes);
    TRunResult run = Run({"f.j"});
    EXPECT_EQ(run.Status, expectedStatus) << run.Stdout;
    EXPECT_EQ(run.Stderr, "");
    return run.Stdout;
  }

  fs::path Dir;
};

std::string Successful(unsigned lines, const std::string& name) {
  std::string count = std::to_string(lines);
  if (count.size() < 8) count.insert(0, 8 - count.size(), ' ');
  return "Parse successful: " + count + " lines: " + name + "\n";
}

std::string CleanRun(unsigned lines) { return Successful(lines, "f.j") + Successful(lines, "<total>"); }

// Line breaks are a line feed, a carriage return, or a carriage return
// followed by a line feed; a last line without a break is not counted.
TEST_F(DriverTest, CountsEveryKindOfLineBreak) {
  struct TCase {
    const char* Text;
    unsigned Lines;
  } const cases[] = {
      {"// a\r\n// b\r\n", 2},
      {"// a\r// b\r", 2},
      {"// a\n// b", 1},
      {"// a\r\n// b", 1},
      {"type a extends handle", 0},
      {"// a\n\r// b\n", 3},   // a line feed then a carriage return: two breaks
      {"\r\r\n\n\r", 4},       // CR, CR LF, LF, CR
      {"\r\n\r\n\r\n", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckOne(c.Text, 0), CleanRun(c.Lines)) << testing::PrintToString(c.Text);
}

// The line numbers of diagnostics follow the same line breaks.
TEST_F(DriverTest, NumbersDiagnosticLinesAfterEveryKindOfLineBreak) {
  const std::string expected =
      "f.j:3: Invalid octal number\n"
      "f.j:5: Invalid hex number\n"
      "f.j failed with 2 errors\n"
      "Parse failed: 2 errors total\n";
  EXPECT_EQ(CheckOne("// a\r\nglobals\r\ninteger a = 019\r\n\r\ninteger b = 0x\r\nendglobals", 1), expected);
  EXPECT_EQ(CheckOne("// a\rglobals\rinteger a = 019\r\rinteger b = 0x\rendglobals\r", 1), expected);
  EXPECT_EQ(CheckOne("// a\nglobals\r\ninteger a = 019\r\ninteger b = 0x\nendglobals", 1),
            "f.j:3: Invalid octal number\nf.j:4: Invalid hex number\nf.j failed with 2 errors\n"
            "Parse failed: 2 errors total\n");
}

// A zero byte ends the text: nothing after it is scanned or counted.
TEST_F(DriverTest, ZeroByteEndsTheText) {
  using namespace std::string_literals;
  EXPECT_EQ(CheckOne("// a\n\0#%\n0x\n'ab\n"s, 0), CleanRun(1));
  EXPECT_EQ(CheckOne("type a extends handle\0\n\n\n"s, 0), CleanRun(0));
  EXPECT_EQ(CheckOne("\0\n"s, 0), CleanRun(0));
  EXPECT_EQ(CheckOne("// a\0\n#\n"s, 0), CleanRun(0));  // inside a comment too
}

// Bytes 127 to 255 are taken as bytes: one invalid run outside comments and
// strings, printed as they are, and accepted inside comments and strings.
TEST_F(DriverTest, HighBytesAreInvalidOnlyOutsideCommentsAndStrings) {
  std::string high;
  for (int b = 127; b <= 255; ++b) high += static_cast<char>(b);
  EXPECT_EQ(CheckOne("// " + high + "\nglobals\nstring s = \"" + high + "\"\nendglobals\n", 0), CleanRun(4));
  EXPECT_EQ(CheckOne("// x\ntype a extends handle " + high + "\n", 1),
            "f.j:2: Invalid characters '" + high + "'\nf.j failed with 1 error\nParse failed: 1 error total\n");
}

// A folder among the files asks for the project mode: every script in it
// (none here) and each file named, each checked alone.
TEST_F(DriverTest, FolderArgumentMeansTheScriptsInIt) {
  fs::create_directory(Dir / "sub");
  Write("clean.j", "// one\n// two\n");
  TRunResult run = Run({"sub", "clean.j"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Stdout, Successful(2, "clean.j") + Successful(2, "<total>"));
  Write("sub/a.j", "function main takes nothing returns nothing\nendfunction\n");
  Write("sub/b.j", "function main takes nothing returns nothing\nendfunction\n");
  run = Run({"sub"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Stdout, Successful(2, "sub/a.j") + Successful(2, "sub/b.j") +
                            Successful(4, "<total>"));
}

// A file that exists but may not be read fails like a missing one.
TEST_F(DriverTest, UnreadableFileIsAnOpenFailure) {
#ifdef _WIN32
  GTEST_SKIP() << "no POSIX permission bits on Windows; WindowsTest.LockedFileIsAnOpenFailure is the counterpart";
#else
  if (geteuid() == 0) GTEST_SKIP() << "root can read every file";
  Write("secret.j", "// hidden\n");
  fs::permissions(Dir / "secret.j", fs::perms::none);
  TRunResult run = Run({"secret.j"});
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Stdout, "secret.j:1: EFOpenError: Cannot open file \"" + (Dir / "secret.j").string() + "\". " +
                            strerror(EACCES) + "\nsecret.j failed with 1 error\nParse failed: 1 error total\n");
#endif
}

// Standard output that cannot be written ends the run with status 255 and a
// message on standard error, whether the write fails at the end of the run or
// in the middle of a file's diagnostics; it never kills or hangs the program.
// A reader that went away (a closed pipe, as after `vorlane ... | head`) gets
// no message: the status alone says the report was not finished.
TEST_F(DriverTest, UnwritableOutputEndsTheRunWithAFailure) {
  Write("clean.j", "// clean\n");
  std::string many = "globals\n";
  for (int i = 0; i < 20000; ++i) many += "integer v" + std::to_string(i) + " = 019\n";
  many += "endglobals\n";
  Write("many.j", many);  // far more diagnostic text than any output buffer

#ifdef _WIN32
  const TStdout modes[] = {TStdout::ClosedPipe};  // Windows has no /dev/full
#else
  const TStdout modes[] = {TStdout::DevFull, TStdout::ClosedPipe};
#endif
  for (TStdout mode : modes) {
    const bool closed = mode == TStdout::ClosedPipe;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"clean.j", "clean.j"}, {"many.j", "clean.j"}, {"--help"}}) {
      SCOPED_TRACE(std::string(closed ? "closed pipe, " : "/dev/full, ") + args[0]);
      TRunResult run = Run(args, mode);
      EXPECT_EQ(run.Status, 255);
      // The run ends at the first failed write: one message, not one per file.
      EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), closed ? 0 : 1) << run.Stderr;
      if (!closed) {
        EXPECT_NE(run.Stderr.find("annot write to standard output"), std::string::npos) << run.Stderr;
      }
    }
  }
}

// A file of about 100 MB with more than 99,999,999 line breaks: read whole,
// counted exactly, and the count printed in full although wider than eight
// columns.
TEST_F(DriverTest, HugeFileIsCountedInFull) {
  const unsigned blankLines = 100'000'000;
  std::string head;
  for (int i = 0; i < 1000; ++i) {
    head += "type t" + std::to_string(i) + " extends handle // a declaration\n// and a comment line\n";
  }
  {
    std::ofstream file(Dir / "big.j", std::ios::binary);
    file << head;
    std::string block(1 << 20, '\n');
    for (unsigned left = blankLines; left > 0;) {
      unsigned n = std::min<unsigned>(left, block.size());
      file.write(block.data(), n);
      left -= n;
    }
    ASSERT_TRUE(file.good());
  }
  TRunResult run = Run({"big.j"});
  std::error_code error;
  fs::remove(Dir / "big.j", error);
  EXPECT_EQ(run.Status, 0);
  // 2 * 1000 declaration and comment lines, then the blank lines.
  EXPECT_EQ(run.Stdout, "Parse successful: 100002000 lines: big.j\nParse successful: 100002000 lines: <total>\n");
}

}  // namespace
