#ifndef _WIN32

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>

#include <poll.h>
#include <unistd.h>

#include "platform/Platform.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

void UseBinaryStandardStreams() {}

std::FILE* OpenFileForReading(const char* name, int& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    error = EISDIR;
    return nullptr;
  }
  errno = 0;
  std::FILE* file = std::fopen(name, "rb");
  if (!file) error = errno ? errno : ENOENT;
  return file;
}

bool RegularFileSize(std::FILE* file, std::uint64_t& size) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

void ClearSystemError() { errno = 0; }

int LastReadError() { return errno ? errno : EIO; }

int FileTooLargeError() { return EFBIG; }

std::string SystemErrorText(int error) { return std::strerror(error); }

std::string FullPath(const char* name) {
  std::error_code error;
  auto path = std::filesystem::absolute(name, error);
  return error ? std::string(name) : path.lexically_normal().string();
}

namespace {

// The size of a huge page on the systems that have them (x86-64, ARM64 with
// 4 KiB pages); elsewhere only a harmless alignment.
constexpr std::size_t HugePageSize = std::size_t{2} << 20;

// A size or an address rounded up to a whole number of huge pages.
std::uintptr_t RoundToHugePages(std::uintptr_t value) { return (value + HugePageSize - 1) & ~(HugePageSize - 1); }

// The length mapped for `size` bytes: whole huge pages, one at least.
std::size_t PagesFor(std::size_t size) { return size ? RoundToHugePages(size) : HugePageSize; }

}  // namespace

// Maps one huge page more than needed and trims the ends, so the start lies
// on a huge-page boundary whatever address the system chose.
void* AllocatePages(std::size_t size) {
  if (size > SIZE_MAX - 2 * HugePageSize) throw std::bad_alloc();
  const std::size_t length = PagesFor(size);
  const std::size_t mapped = length + HugePageSize;
  void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  auto* first = static_cast<char*>(map);
  auto* start = reinterpret_cast<char*>(RoundToHugePages(reinterpret_cast<std::uintptr_t>(first)));
  const std::size_t head = static_cast<std::size_t>(start - first);
  if (head) munmap(first, head);
  if (mapped - head > length) munmap(start + length, mapped - head - length);
#ifdef MADV_HUGEPAGE
  madvise(start, length, MADV_HUGEPAGE);  // advice only: without it the pages are small
#endif
  return start;
}

void FreePages(void* pages, std::size_t size) {
  if (pages) munmap(pages, PagesFor(size));
}

// Standard error is the report; there is no box.
TFailureBox DefaultFailureBox() { return nullptr; }

long ReadStandardInput(char* buffer, unsigned long size) {
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

bool StandardInputPending() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

#endif
