#ifndef _WIN32

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/Platform.h"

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

std::string SystemErrorText(int error) { return std::strerror(error); }

std::string FullPath(const char* name) {
  std::error_code error;
  auto path = std::filesystem::absolute(name, error);
  return error ? std::string(name) : path.lexically_normal().string();
}

void ShowFailure(const char* kind, const char* message) {
  std::fprintf(stderr, "Vorlane: %s: %s\n", kind, message);
}

#endif
