#ifdef _WIN32

#include <windows.h>
#include <fcntl.h>
#include <io.h>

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
  std::string text = std::string(kind) + ": " + message;
  MessageBoxA(nullptr, text.c_str(), "Vorlane", MB_OK);
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

long ReadStandardInput(char* buffer, unsigned long size) {
  return _read(0, buffer, size > 0x7fffffff ? 0x7fffffff : static_cast<unsigned>(size));
}

bool StandardInputPending() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD available = 0;
  if (GetFileType(input) != FILE_TYPE_PIPE) return false;
  return PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) && available > 0;
}

#endif
