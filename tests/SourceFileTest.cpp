// Reading a source file: the text ends at the first zero byte, and reading
// stops there, so endless devices end at once; a text longer than the
// largest allowed fails the file with "EReadError" instead of growing
// without end.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "RunVorlane.h"
#include "TempDir.h"
#include "documents/Failure.h"
#include "check/SourceFile.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

class SourceFileTest : public testing::Test {
 protected:
  void SetUp() override { Dir = MakeTempDir("vorlane-source-"); }
  void TearDown() override { fs::remove_all(Dir); }

  std::string Write(const std::string& bytes) {
    fs::path path = Dir / "f.j";
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path Dir;
};

std::string TextOf(const TSourceText& text) { return std::string(text.Bytes(), text.Size()); }

// The failure kind of reading, or "" when the file was read.
std::string ReadFailure(const std::string& name, std::size_t maxSize, std::string* read = nullptr) {
  try {
    TSourceText text = ReadSourceFile(name.c_str(), maxSize);
    EXPECT_EQ(text.Bytes()[text.Size()], '\0');
    if (read) *read = TextOf(text);
    return "";
  } catch (const TFailure& failure) {
    return failure.Kind + ": " + failure.Message.substr(failure.Message.rfind(". ") + 2);
  }
}

TEST_F(SourceFileTest, TextEndsAtTheFirstZeroByte) {
  using namespace std::string_literals;
  std::string read;
  EXPECT_EQ(ReadFailure(Write("abc\0def"s), MaxSourceSize, &read), "");
  EXPECT_EQ(read, "abc");
  EXPECT_EQ(ReadFailure(Write("\0"s + std::string(100000, 'x')), MaxSourceSize, &read), "");
  EXPECT_EQ(read, "");
#ifndef _WIN32  // Windows has no endless devices by name
  EXPECT_EQ(ReadFailure("/dev/zero", MaxSourceSize, &read), "");
  EXPECT_EQ(read, "");
#endif
}

// The size limit counts the text up to its first zero byte: a longer file is
// fine when a zero byte ends its text in time; a pipe or device without one
// fails once the limit is passed.
TEST_F(SourceFileTest, TextLongerThanTheLimitFails) {
  using namespace std::string_literals;
  const std::string tooLarge = "EReadError: " + SystemErrorText(FileTooLargeError());
  std::string read;
  EXPECT_EQ(ReadFailure(Write("0123456789"), 10, &read), "");
  EXPECT_EQ(read, "0123456789");
  EXPECT_EQ(ReadFailure(Write("0123456789A"), 10), tooLarge);
  EXPECT_EQ(ReadFailure(Write("0123456789\0tail"s), 10, &read), "");
  EXPECT_EQ(read, "0123456789");
  EXPECT_EQ(ReadFailure(Write(""), 10, &read), "");
  EXPECT_EQ(read, "");
#ifndef _WIN32  // Windows has no /dev/urandom, and no fifo by name
  // A device: read in growing steps until the limit.
  EXPECT_EQ(ReadFailure("/dev/urandom", 1 << 20), "");  // a zero byte comes well before 1 MiB
  std::string fifo = (Dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    std::ofstream out(fifo, std::ios::binary);
    std::string block(4096, 'y');
    for (int i = 0; i < 1024 && out; ++i) out << block;  // 4 MiB without a zero byte
    _exit(0);
  }
  EXPECT_EQ(ReadFailure(fifo, 1 << 20), tooLarge);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
#endif
}

// A bytes pattern in which every offset shows: a shifted or cut read shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  return bytes;
}

// Long texts are mapped (or, when their size fills their last page, read
// into whole pages), short ones read into the heap: the same bytes every way,
// on both sides of the switch and well beyond it.
TEST_F(SourceFileTest, LongTextsReadWhole) {
  for (std::size_t size : {PagedTextSize - 2, PagedTextSize - 1, PagedTextSize, 5 * PagedTextSize + 3}) {
    const std::string bytes = Pattern(size);
    std::string read;
    EXPECT_EQ(ReadFailure(Write(bytes), MaxSourceSize, &read), "") << size;
    EXPECT_TRUE(read == bytes) << size << ": read " << read.size() << " bytes";
  }
  // A zero byte ends the text, in a file that is read (its size fills its
  // last page) and in one that is mapped.
  for (std::size_t size : {3 * PagedTextSize, 3 * PagedTextSize + 7}) {
    std::string bytes = Pattern(size);
    bytes[2 * PagedTextSize + 5] = '\0';
    std::string read;
    EXPECT_EQ(ReadFailure(Write(bytes), MaxSourceSize, &read), "") << size;
    EXPECT_TRUE(read == bytes.substr(0, 2 * PagedTextSize + 5)) << size << ": read " << read.size() << " bytes";
  }
}

#ifndef _WIN32  // no fifo by name on Windows
// Text of unknown length grows from the heap into pages and keeps every byte.
TEST_F(SourceFileTest, PipedTextGrowsIntoPages) {
  const std::string bytes = Pattern(3 * PagedTextSize + 11);
  std::string fifo = (Dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    std::ofstream(fifo, std::ios::binary) << bytes;
    _exit(0);
  }
  std::string read;
  EXPECT_EQ(ReadFailure(fifo, MaxSourceSize, &read), "");
  EXPECT_TRUE(read == bytes) << "read " << read.size() << " bytes";
  waitpid(writer, nullptr, 0);
}
#endif

// Endless devices on the command line end at once, and the next file is
// checked as usual.
TEST_F(SourceFileTest, EndlessDevicesCheckAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no /dev/zero or /dev/urandom";
#endif
  Write("globals\ninteger x = 1\nendglobals\n");
  TRunResult run = RunVorlane({"/dev/zero", "/dev/urandom", "f.j"}, Dir, TStdout::Capture, 30);
  ASSERT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Signal, 0);
  EXPECT_EQ(run.Stdout.substr(0, run.Stdout.find('\n') + 1), "Parse successful:        0 lines: /dev/zero\n");
  EXPECT_NE(run.Stdout.find("/dev/urandom"), std::string::npos);
  EXPECT_NE(run.Stdout.find("Parse successful:        3 lines: f.j\n"), std::string::npos) << run.Stdout;
}

}  // namespace
