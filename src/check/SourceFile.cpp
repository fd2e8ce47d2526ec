#include "check/SourceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "documents/Failure.h"
#include "documents/VisibleText.h"
#include "platform/Platform.h"

namespace {

[[noreturn]] void CannotOpen(const char* name, int error) {
  Fail("EFOpenError", txCannotOpen, {{"path", VisibleText(FullPath(name))}, {"reason", SystemErrorText(error)}});
}

[[noreturn]] void CannotRead(const char* name, int error) {
  Fail("EReadError", txCannotRead, {{"path", VisibleText(FullPath(name))}, {"reason", SystemErrorText(error)}});
}

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The buffer for a text of `capacity` bytes and its zero byte: whole pages
// for a long one, the heap for a short one; the size alone tells which.
char* TakeTextRoom(std::size_t capacity) {
  std::size_t size = capacity + 1;
  return size >= PagedTextSize ? static_cast<char*>(AllocatePages(size)) : new char[size];
}

void GiveTextRoom(char* bytes, std::size_t capacity) {
  std::size_t size = capacity + 1;
  if (size >= PagedTextSize)
    FreePages(bytes, size);
  else
    delete[] bytes;
}

}  // namespace

TSourceText::TSourceText(std::size_t capacity) : Bytes_(TakeTextRoom(capacity)), Capacity_(capacity) {}

TSourceText::~TSourceText() {
  if (Mapped_)
    UnmapFileText(Bytes_, Capacity_);
  else if (Bytes_)
    GiveTextRoom(Bytes_, Capacity_);
}

TSourceText TSourceText::Mapped(const char* bytes, std::size_t size) {
  TSourceText text;
  // Never written through: Bytes() is for reading into a buffer.
  text.Bytes_ = const_cast<char*>(bytes);
  text.Capacity_ = size;
  text.Mapped_ = true;
  text.Size_ = Unmeasured;
  return text;
}

std::size_t TSourceText::Size() const {
  if (Size_ == Unmeasured) {
    const void* zero = std::memchr(Bytes_, 0, Capacity_);
    Size_ = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - Bytes_) : Capacity_;
  }
  return Size_;
}

namespace {

// A long regular file, mapped; an empty text when it cannot be.
TSourceText MapLongFile(std::FILE* file, std::size_t maxSize) {
  std::uint64_t size = 0;
  if (!RegularFileSize(file, size) || size < PagedTextSize || size > maxSize) return {};
  const auto length = static_cast<std::size_t>(size);
  const char* bytes = MapFileText(file, length);
  return bytes ? TSourceText::Mapped(bytes, length) : TSourceText{};
}

// The size to start with: a regular file's size (its text can be no longer),
// anything else (a pipe, a device) is read in growing steps.
std::size_t FirstCapacity(std::FILE* file, std::size_t maxSize) {
  std::uint64_t size = 0;
  if (!RegularFileSize(file, size) || size == 0) return std::min<std::size_t>(1 << 16, maxSize);
  return static_cast<std::size_t>(std::min<std::uint64_t>(size, maxSize));
}

// Reads into text up to its capacity; answers whether the text ended (the
// end of the file or a zero byte).
bool ReadSome(const char* name, std::FILE* file, TSourceText& text) {
  const std::size_t capacity = text.Capacity();
  const std::size_t size = text.Size();
  char* start = text.Bytes() + size;
  ClearSystemError();
  std::size_t got = std::fread(start, 1, capacity - size, file);
  if (std::ferror(file)) CannotRead(name, LastReadError());
  if (const void* zero = std::memchr(start, 0, got)) {
    text.SetSize(size + static_cast<std::size_t>(static_cast<const char*>(zero) - start));
    return true;
  }
  text.SetSize(size + got);
  return size + got < capacity;  // short only at the end of the file
}

}  // namespace

TSourceText ReadSourceFile(const char* name, std::size_t maxSize) {
  int openError = 0;
  std::unique_ptr<std::FILE, TFileCloser> file(OpenFileForReading(name, openError));
  if (!file) CannotOpen(name, openError);

  if (TSourceText mapped = MapLongFile(file.get(), maxSize); mapped.Bytes()) return mapped;
  TSourceText text(FirstCapacity(file.get(), maxSize));
  while (!ReadSome(name, file.get(), text)) {
    // Full: look for one more byte (a pipe, or a file that grew) before
    // doubling the buffer.
    ClearSystemError();
    int c = std::fgetc(file.get());
    if (c == EOF && std::ferror(file.get())) CannotRead(name, LastReadError());
    if (c == EOF || c == 0) break;
    const std::size_t capacity = text.Capacity();
    if (capacity == maxSize) CannotRead(name, FileTooLargeError());
    TSourceText bigger(capacity <= maxSize / 2 ? capacity * 2 : maxSize);
    const std::size_t size = text.Size();
    std::memcpy(bigger.Bytes(), text.Bytes(), size);
    bigger.Bytes()[size] = static_cast<char>(c);
    bigger.SetSize(size + 1);
    text = std::move(bigger);
  }
  text.Bytes()[text.Size()] = '\0';
  return text;
}

void CheckTextWasRead(const char* name, const TSourceText& text) {
  if (text.IsMapped() && MappedTextFailed(text.Bytes())) CannotRead(name, EIO);
}
