/*
 * Redirects descriptor 1 into a temporary file and gives back what was written there as a string.
 * The constructor opens the file and duplicates the original standard output; Start points
 * descriptor 1 at the file, and Stop points it back and reads the file. Both flush before they
 * switch, so buffered bytes land on the side they were written for. One object can go through
 * Start and Stop repeatedly, reusing its file.
 */
#include "main/OutputCapture.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <filesystem>

#include "documents/Failure.h"
#include "documents/Output.h"

#ifdef _WIN32
#include <io.h>
#define VORLANE_DUP _dup
#define VORLANE_DUP2 _dup2
#define VORLANE_CLOSE _close
#define VORLANE_FILENO _fileno
#else
#include <unistd.h>
#define VORLANE_DUP dup
#define VORLANE_DUP2 dup2
#define VORLANE_CLOSE close
#define VORLANE_FILENO fileno
#endif

namespace {

// The folder of the temporary file: TMPDIR when it names an absolute path,
// as POSIX systems have it (the C library's tmpfile() looks at no
// variable); the system's temporary folder otherwise.
std::string TemporaryFolder() {
#ifdef _WIN32
  std::error_code error;
  // The error_code overload does not throw; an empty folder makes TemporaryFile answer null
  // instead.
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? std::string() : folder.string();
#else
  const char* named = std::getenv("TMPDIR");
  if (named && named[0] == '/') return named;
  return "/tmp";
#endif
}

[[noreturn]] void CannotCapture() {
  Fail("EOutputError", "Cannot make a temporary file for the report in \"" + TemporaryFolder() + "\". " +
                           std::strerror(errno));
}

std::int64_t Seek(int descriptor, std::int64_t offset, int whence) {
#ifdef _WIN32
  return _lseeki64(descriptor, offset, whence);
#else
  return lseek(descriptor, offset, whence);
#endif
}

// A temporary file that goes when closed, in TemporaryFolder(). On Windows
// a file opened to be deleted on close ("D").
std::FILE* TemporaryFile() {
  const std::string folder = TemporaryFolder();
#ifdef _WIN32
  static unsigned counter = 0;
  if (folder.empty()) return nullptr;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name = std::filesystem::path(folder) / ("vorlane-" + std::to_string(_getpid()) + "-" +
                                                                        std::to_string(++counter) + ".tmp");
    if (std::FILE* file = _wfopen(name.c_str(), L"w+bTD")) return file;
  }
  return nullptr;
#else
  std::string name = folder + "/vorlane-XXXXXX";
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) return nullptr;
  // The name goes at once, but the file lives until its last descriptor is closed, so even a crash
  // leaves nothing behind.
  unlink(name.c_str());
  std::FILE* file = fdopen(descriptor, "w+b");
  // fdopen owns the descriptor only when it succeeds.
  if (!file) close(descriptor);
  return file;
#endif
}

}  // namespace

TOutputCapture::TOutputCapture() {
  File_ = TemporaryFile();
  if (!File_) CannotCapture();
  Saved_ = VORLANE_DUP(1);
  if (Saved_ < 0) {
    // The destructor does not run for an object whose constructor failed.
    std::fclose(File_);
    CannotCapture();
  }
}

TOutputCapture::~TOutputCapture() {
  // Still set when Stop was not reached, for instance when an exception ended the capture.
  if (Started_) {
    std::fflush(stdout);
    VORLANE_DUP2(Saved_, 1);
  }
  VORLANE_CLOSE(Saved_);
  std::fclose(File_);
}

void TOutputCapture::FailWriting(const std::string& message) {
  constexpr std::string_view Prefix = "Cannot write to standard output. ";
  // Drops the prefix that would name the wrong destination, keeping only the reason after it.
  const std::string reason = message.rfind(Prefix, 0) == 0 ? message.substr(Prefix.size()) : message;
  Fail("EOutputError", "Cannot write the report to a temporary file in \"" + TemporaryFolder() + "\". " + reason);
}

void TOutputCapture::Start() {
  FlushOut();
  std::fflush(stdout);
  if (Seek(VORLANE_FILENO(File_), 0, SEEK_SET) < 0 || VORLANE_DUP2(VORLANE_FILENO(File_), 1) < 0) CannotCapture();
  Started_ = true;
}

// The file is written from its start each time: what lies beyond a shorter
// fragment later is never read.
std::string TOutputCapture::Stop() {
  FlushOut();
  std::fflush(stdout);
  Started_ = false;
  const int descriptor = VORLANE_FILENO(File_);
  // Descriptor 1 shares this descriptor's offset after dup2, so the position is the count of bytes
  // written: 120 after a 120-byte fragment, even if an earlier one left 500 in the file.
  const std::int64_t end = Seek(descriptor, 0, SEEK_CUR);
  if (VORLANE_DUP2(Saved_, 1) < 0 || end < 0 || Seek(descriptor, 0, SEEK_SET) < 0) CannotCapture();
  std::string bytes(static_cast<std::size_t>(end), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
#ifdef _WIN32
    // _read returns an int, so each request is capped at 1 GiB.
    const int n = _read(descriptor, bytes.data() + got,
                        static_cast<unsigned>(std::min<std::size_t>(bytes.size() - got, std::size_t{1} << 30)));
#else
    const ssize_t n = read(descriptor, bytes.data() + got, bytes.size() - got);
#endif
    // Zero is a failure too: the file ended before the expected count.
    if (n <= 0) CannotCapture();
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}
