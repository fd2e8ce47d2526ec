#include "main/SourceFile.h"

#include <cstdio>
#include <cstring>
#include <cstdint>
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

TSourceText ReadSourceFile(const char* name) {
  int openError = 0;
  std::unique_ptr<std::FILE, TFileCloser> file(OpenFileForReading(name, openError));
  if (!file) CannotOpen(name, openError);

  TSourceText text;
  std::size_t capacity = 0;
  std::uint64_t size = 0;
  if (RegularFileSize(file.get(), size)) capacity = static_cast<std::size_t>(size);
  if (capacity == 0) capacity = 1 << 16;  // not a regular file, or empty: read until the end
  text.Bytes.reset(new char[capacity + 1]);
  for (;;) {
    ClearSystemError();
    std::size_t got = std::fread(text.Bytes.get() + text.Size, 1, capacity - text.Size, file.get());
    text.Size += got;
    if (std::ferror(file.get())) CannotRead(name, LastReadError());
    if (text.Size < capacity || std::feof(file.get())) break;
    // Full: try for more (a pipe, or a file that grew), doubling the buffer.
    int c = std::fgetc(file.get());
    if (c == EOF) {
      if (std::ferror(file.get())) CannotRead(name, LastReadError());
      break;
    }
    std::unique_ptr<char[]> bigger(new char[capacity * 2 + 1]);
    std::memcpy(bigger.get(), text.Bytes.get(), text.Size);
    bigger[text.Size++] = static_cast<char>(c);
    text.Bytes = std::move(bigger);
    capacity *= 2;
  }
  text.Bytes[text.Size] = '\0';
  return text;
}
