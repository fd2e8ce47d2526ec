// The platform layer: pages for big buffers, the last-resort failure report, and on Windows what
// only Windows has (exit codes beyond a byte, files locked by another
// process, names with trailing blanks), through the real executable.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "RunVorlane.h"
#include "TempDir.h"
#include "platform/Platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Pages hold every byte asked for, each buffer its own; on POSIX systems
// they start on a 2 MiB boundary, where huge pages can back them, and are
// unmapped when given back. A size no system can hold is std::bad_alloc.
TEST(Pages, HoldTheSizeAskedForAndGoBack) {
  constexpr std::size_t MiB = std::size_t{1} << 20;
  const std::vector<std::size_t> sizes{0, 1, 4096, 2 * MiB - 1, 2 * MiB, 2 * MiB + 1, 9 * MiB + 7};
  std::vector<unsigned char*> buffers;
  for (std::size_t size : sizes) {
    auto* pages = static_cast<unsigned char*>(AllocatePages(size));
    buffers.push_back(pages);
#ifndef _WIN32
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages) % (2 * MiB), 0u) << size;
#endif
    for (std::size_t i = 0; i < size; i += 4096) pages[i] = static_cast<unsigned char>(size + i / 4096);
    if (size) pages[size - 1] = static_cast<unsigned char>(size);
  }
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const std::size_t size = sizes[k];
    for (std::size_t i = 0; i + 1 < size; i += 4096)
      ASSERT_EQ(buffers[k][i], static_cast<unsigned char>(size + i / 4096)) << size << " at " << i;
    if (size) {
      EXPECT_EQ(buffers[k][size - 1], static_cast<unsigned char>(size));
    }
    FreePages(buffers[k], size);
#ifdef __linux__
    // Nothing of the 2 MiB pages that held the buffer stays mapped.
    unsigned char resident = 0;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t mapped = size ? (size + 2 * MiB - 1) / (2 * MiB) * (2 * MiB) : 2 * MiB;
    std::size_t stillMapped = 0;
    for (std::size_t at = 0; at < mapped; at += page) stillMapped += mincore(buffers[k] + at, page, &resident) == 0;
    EXPECT_EQ(stillMapped, 0u) << size;
#endif
  }
  EXPECT_THROW(AllocatePages(SIZE_MAX), std::bad_alloc);
  EXPECT_THROW(AllocatePages(SIZE_MAX / 4), std::bad_alloc);
}

#ifndef _WIN32
// A mapped text ends in a zero byte that the file cannot take away, and a
// file that shrinks under its mapping reads as zero bytes past its new end,
// never as a fault; a size filling whole pages is not mapped.
TEST(MappedText, EndsInAZeroByteWhateverTheFileDoes) {
  const std::filesystem::path dir = MakeTempDir("vorlane-map-");
  const std::filesystem::path path = dir / "shrinks.j";
  const std::size_t size = (std::size_t{3} << 20) + 5;
  std::string bytes(size, 'x');
  for (std::size_t i = 0; i < size; i += 4096) bytes[i] = static_cast<char>('a' + i / 4096 % 26);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(MapFileText(file, std::size_t{1} << 20), nullptr);  // whole pages: no room for the zero
  const char* text = MapFileText(file, size);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, size), bytes);
  EXPECT_EQ(text[size], '\0');

  // The file grows, then shrinks to 1 MiB + 100 bytes.
  std::ofstream(path, std::ios::binary | std::ios::app) << "grown";
  EXPECT_EQ(text[size], '\0');
  std::filesystem::resize_file(path, (std::size_t{1} << 20) + 100);
  EXPECT_EQ(std::string(text, 4096), bytes.substr(0, 4096));
  std::size_t nonzero = 0;
  for (std::size_t i = std::size_t{2} << 20; i <= size; ++i) nonzero += text[i] != '\0';
  EXPECT_EQ(nonzero, 0u);
  EXPECT_FALSE(MappedTextFailed(text));  // lost by a shrink, not by a failure
  UnmapFileText(text, size);
  std::fclose(file);
  std::filesystem::remove_all(dir);
}
#endif

std::vector<std::string> BoxCalls;

void RecordBox(const char* caption, const char* text) { BoxCalls.push_back(std::string(caption) + "|" + text); }

// The failure goes to standard error as one line and into exactly one box
// captioned "Vorlane" with the same kind and message.
TEST(FailureReport, WritesTheLineAndShowsTheBox) {
  BoxCalls.clear();
  TFailureBox previous = SetFailureBox(RecordBox);
  testing::internal::CaptureStderr();
  ShowFailure("EOutputError", "Cannot write to standard output. Broken pipe");
  std::string stderrText = testing::internal::GetCapturedStderr();
  SetFailureBox(previous);
  EXPECT_EQ(stderrText, "Vorlane: EOutputError: Cannot write to standard output. Broken pipe\n");
  EXPECT_EQ(BoxCalls, std::vector<std::string>{"Vorlane|EOutputError: Cannot write to standard output. Broken pipe"});
}

// The box of the program itself: a message box on Windows only.
TEST(FailureReport, DefaultBoxIsAMessageBoxOnWindowsOnly) {
  TFailureBox box = SetFailureBox(nullptr);
  SetFailureBox(box);
#ifdef _WIN32
  EXPECT_NE(box, nullptr);
#else
  EXPECT_EQ(box, nullptr);
#endif
}

#ifdef _WIN32

class WindowsTest : public testing::Test {
 protected:
  void SetUp() override { Dir = MakeTempDir("vorlane-windows-"); }
  void TearDown() override {
    // In the "\\?\" form, which reaches long paths and files named like devices.
    std::error_code error;
    fs::remove_all(fs::path(L"\\\\?\\" + fs::path(Dir).make_preferred().wstring()), error);
    fs::remove_all(Dir, error);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream file(Dir / PathFromUtf8(name), std::ios::binary);
    file << bytes;
    ASSERT_TRUE(file.good());
  }
  TRunResult Run(const std::vector<std::string>& args) {
    TRunResult run = RunVorlane(args, Dir);
    EXPECT_FALSE(run.TimedOut) << "vorlane did not finish";
    return run;
  }
  fs::path Dir;
};

// Windows sees the whole exit code: -1 is 0xFFFFFFFF (-1 in %ERRORLEVEL%), not
// 255; 1 and 0 are themselves.
TEST_F(WindowsTest, ExitCodesAreTheWholeValues) {
  Write("bad.j", "globals\ninteger a = 019\nendglobals\n");
  Write("clean.j", "// clean\n");
  EXPECT_EQ(Run({"nope.j"}).RawStatus, 0xFFFFFFFFll);
  EXPECT_EQ(Run({"nope.j", "bad.j"}).RawStatus, 1);
  EXPECT_EQ(Run({"bad.j", "nope.j"}).RawStatus, 0xFFFFFFFFll);
  EXPECT_EQ(Run({"clean.j"}).RawStatus, 0);
}

// A file another process holds open without sharing it is a failure of that
// file with the system's reason; the run goes on and does not wait.
TEST_F(WindowsTest, LockedFileIsAnOpenFailure) {
  Write("locked.j", "// locked\n");
  Write("clean.j", "// clean\n");
  HANDLE lock = CreateFileW((Dir / "locked.j").wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  TRunResult run = Run({"locked.j", "clean.j"});
  CloseHandle(lock);
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Stdout, "locked.j:1: EFOpenError: Cannot open file \"" + Utf8(Dir / "locked.j") + "\". " +
                            SystemErrorText(ERROR_SHARING_VIOLATION) +
                            "\nlocked.j failed with 1 error\n"
                            "Parse successful:        1 lines: clean.j\n"
                            "Parse failed: 1 error total\n");
}

// Windows drops trailing blanks and dots from names: the file opens, and is
// printed as typed. Arguments with blanks inside and non-ASCII letters arrive
// whole.
TEST_F(WindowsTest, NamesWithTrailingBlanksAndInnerBlanksOpen) {
  Write("a.j", "// a\n");
  Write("地图 文件.j", "// b\n// b\n");
  TRunResult run = Run({"a.j ", "a.j. .", "地图 文件.j"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Stdout,
            "Parse successful:        1 lines: a.j \n"
            "Parse successful:        1 lines: a.j. .\n"
            "Parse successful:        2 lines: 地图 文件.j\n"
            "Parse successful:        4 lines: <total>\n");
}

// A path in its "\\?\" form: no length limit, and "nul.j" is a file.
fs::path LongForm(const fs::path& path) { return fs::path(L"\\\\?\\" + fs::path(path).make_preferred().wstring()); }

void WriteLong(const fs::path& path, const std::string& bytes) {
  fs::create_directories(LongForm(path.parent_path()));
  std::ofstream file(LongForm(path), std::ios::binary);
  file << bytes;
  ASSERT_TRUE(file.good()) << path;
}

// Files whose names Windows takes for devices ("nul.j", "aux.j", "con.j")
// are read as the files they are, given by name, through a wildcard and
// found in a project folder; a missing one is a file that cannot be opened.
// The device's own name typed alone is still the device.
TEST_F(WindowsTest, FilesNamedLikeDevicesAreFiles) {
  WriteLong(Dir / "maps" / "nul.j", "// a\n");
  WriteLong(Dir / "maps" / "aux.j", "// b\n// b\n");
  WriteLong(Dir / "maps" / "con.j", "globals\ninteger x = 019\nendglobals\n");
  const std::string reports =
      "Parse successful:        2 lines: maps\\aux.j\n"
      "maps\\con.j:2: Invalid octal number\nmaps\\con.j failed with 1 error\n"
      "Parse successful:        1 lines: maps\\nul.j\n";
  TRunResult named = Run({"maps\\aux.j", "maps\\con.j", "maps\\nul.j", "maps\\prn.j"});
  EXPECT_EQ(named.Stdout, reports + "maps\\prn.j:2: EFOpenError: Cannot open file \"" + Utf8(Dir / "maps" / "prn.j") +
                              "\". " + SystemErrorText(ERROR_FILE_NOT_FOUND) +
                              "\nmaps\\prn.j failed with 1 error\nParse failed: 2 errors total\n");
  TRunResult wildcard = Run({"maps\\*.j"});
  EXPECT_EQ(wildcard.Stdout, reports + "Parse failed: 1 error total\n");
  TRunResult project = Run({"check", "maps"});
  std::string expected = reports + "Parse failed: 1 error total\n";
  for (std::size_t at = expected.find("maps\\"); at != std::string::npos; at = expected.find("maps\\", at))
    expected.replace(at, 5, "maps/");
  EXPECT_EQ(project.Stdout, expected);
  EXPECT_EQ(Run({"NUL"}).Stdout, "Parse successful:        0 lines: NUL\nParse successful:        0 lines: <total>\n");
}

// The project search reaches folders deeper than 260 characters.
TEST_F(WindowsTest, ProjectSearchWalksLongPaths) {
  fs::path deep = Dir / "tree";
  for (int i = 0; i < 4; ++i) deep /= std::string(90, static_cast<char>('a' + i));
  WriteLong(deep / "deep.j", "// deep\n");
  WriteLong(Dir / "tree" / "top.j", "// top\n");
  ASSERT_GT(deep.wstring().size(), 260u);
  TRunResult run = Run({"check", "tree"});
  EXPECT_EQ(run.Status, 0) << run.Stdout;
  EXPECT_NE(run.Stdout.find(std::string(90, 'd') + "/deep.j\n"), std::string::npos) << run.Stdout;
  EXPECT_NE(run.Stdout.find("Parse successful:        1 lines: tree/top.j\n"), std::string::npos) << run.Stdout;
}

#endif

}  // namespace
