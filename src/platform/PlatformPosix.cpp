#ifndef _WIN32

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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
