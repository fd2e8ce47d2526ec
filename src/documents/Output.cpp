/*
 * Collects output in one 64 KiB buffer and hands it to stdout when the next text does not fit or
 * when FlushOut is called, so the last bytes of a run appear only after a FlushOut. The buffer and
 * the failure state are shared by the whole process.
 */
#include "documents/Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "documents/Failure.h"

namespace {

constexpr std::size_t BufferSize = 1 << 16;
char Buffer[BufferSize];
std::size_t Used = 0;
bool Failed = false;
int FailedError = 0;

[[noreturn]] void OutputFailed(int error) {
  // Keeps the first error, so later calls, which pass 0, repeat the same reason; an errno still at
  // 0 becomes EIO.
  if (!Failed) FailedError = error ? error : EIO;
  Failed = true;
  Used = 0;
  Fail("EOutputError", std::string("Cannot write to standard output. ") + std::strerror(FailedError));
}

void WriteThrough(const char* data, std::size_t size) {
  while (size > 0) {
    errno = 0;
    std::size_t written = std::fwrite(data, 1, size, stdout);
    if (written == 0 || std::ferror(stdout)) OutputFailed(errno);
    data += written;
    size -= written;
  }
  errno = 0;
  if (std::fflush(stdout) != 0) OutputFailed(errno);
}

}  // namespace

void FlushOut() {
  if (Failed) OutputFailed(0);
  std::size_t size = Used;
  Used = 0;
  WriteThrough(Buffer, size);
}

void WriteOut(std::string_view text) {
  if (Failed) OutputFailed(0);
  // With 65000 bytes used, 536 are free, so a 600-byte text flushes first and is then copied to
  // the start.
  if (text.size() > BufferSize - Used) {
    FlushOut();
    if (text.size() >= BufferSize) {
      WriteThrough(text.data(), text.size());
      return;
    }
  }
  std::memcpy(Buffer + Used, text.data(), text.size());
  Used += text.size();
}

void WriteOutLine(std::string_view text) {
  WriteOut(text);
  WriteOut("\n");
}

void ResetOut() {
  Used = 0;
  Failed = false;
  FailedError = 0;
  std::clearerr(stdout);
}
