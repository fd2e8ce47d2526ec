#include "main/SourceFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "documents/Failure.h"
#include "platform/Platform.h"

namespace {

[[noreturn]] void CannotOpen(const char* name, int error) {
  Fail("EFOpenError", "Cannot open file \"" + FullPath(name) + "\". " + SystemErrorText(error));
}

[[noreturn]] void CannotRead(const char* name, int error) {
  Fail("EReadError", "Cannot read file \"" + FullPath(name) + "\". " + SystemErrorText(error));
}

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

namespace {

// The size to start with: a regular file's size (its text can be no longer),
// anything else (a pipe, a device) is read in growing steps.
std::size_t FirstCapacity(std::FILE* file, std::size_t maxSize) {
  std::uint64_t size = 0;
  if (!RegularFileSize(file, size) || size == 0) return std::min<std::size_t>(1 << 16, maxSize);
  return static_cast<std::size_t>(std::min<std::uint64_t>(size, maxSize));
}

// Reads into text up to its capacity; answers whether the text ended (the
// end of the file or a zero byte).
bool ReadSome(const char* name, std::FILE* file, TSourceText& text, std::size_t capacity) {
  char* start = text.Bytes.get() + text.Size;
  ClearSystemError();
  std::size_t got = std::fread(start, 1, capacity - text.Size, file);
  if (std::ferror(file)) CannotRead(name, LastReadError());
  if (const void* zero = std::memchr(start, 0, got)) {
    text.Size += static_cast<const char*>(zero) - start;
    return true;
  }
  text.Size += got;
  return text.Size < capacity;  // short only at the end of the file
}

}  // namespace

TSourceText ReadSourceFile(const char* name, std::size_t maxSize) {
  int openError = 0;
  std::unique_ptr<std::FILE, TFileCloser> file(OpenFileForReading(name, openError));
  if (!file) CannotOpen(name, openError);

  TSourceText text;
  std::size_t capacity = FirstCapacity(file.get(), maxSize);
  text.Bytes.reset(new char[capacity + 1]);
  while (!ReadSome(name, file.get(), text, capacity)) {
    // Full: look for one more byte (a pipe, or a file that grew) before
    // doubling the buffer.
    ClearSystemError();
    int c = std::fgetc(file.get());
    if (c == EOF && std::ferror(file.get())) CannotRead(name, LastReadError());
    if (c == EOF || c == 0) break;
    if (capacity == maxSize) CannotRead(name, FileTooLargeError());
    std::size_t bigger = capacity <= maxSize / 2 ? capacity * 2 : maxSize;
    std::unique_ptr<char[]> bytes(new char[bigger + 1]);
    std::memcpy(bytes.get(), text.Bytes.get(), text.Size);
    bytes[text.Size++] = static_cast<char>(c);
    text.Bytes = std::move(bytes);
    capacity = bigger;
  }
  text.Bytes[text.Size] = '\0';
  return text;
}
