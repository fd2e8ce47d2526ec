// The WebAssembly build (Emscripten): memory, mapped texts, threads, error
// texts and standard input. Its files are those of the C library, read with
// the POSIX calls of PlatformPosixFiles.cpp: the host's own files under Node
// (the package's command line mounts them at their own paths), files in
// memory in a browser or for the library.
//
// What the build does without: no mapping (texts are read), no threads
// (TThreadGroup starts none, so callers do the work themselves), no signals,
// no message box. Memory is the module's, which grows up to its limit; past
// it an allocation fails as it does on any system that runs out.
#ifdef __EMSCRIPTEN__

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "platform/Platform.h"

// Linux's texts for the errors that files give, so that the package prints
// what the native program prints on Linux (the C library here has texts of
// its own for some of them).
std::string SystemErrorText(int error) {
  struct TErrorText {
    int Error;
    const char* Text;
  };
  static constexpr TErrorText Texts[] = {
      {ENOENT, "No such file or directory"},
      {EACCES, "Permission denied"},
      {EISDIR, "Is a directory"},
      {ENOTDIR, "Not a directory"},
      {ENAMETOOLONG, "File name too long"},
      {ELOOP, "Too many levels of symbolic links"},
      {EIO, "Input/output error"},
      {EFBIG, "File too large"},
      {EINVAL, "Invalid argument"},
      {ENOMEM, "Cannot allocate memory"},
      {EMFILE, "Too many open files"},
      {ENXIO, "No such device or address"},
      {EBADF, "Bad file descriptor"},
      {EPERM, "Operation not permitted"},
      {EOVERFLOW, "Value too large for defined data type"},
  };
  for (const TErrorText& text : Texts)
    if (text.Error == error) return text.Text;
  return std::strerror(error);
}

// The heap's own memory: the module's memory holds no pages to map.
// Zeroed, as pages fresh from a system are.
void* AllocatePages(std::size_t size) {
  void* pages = std::calloc(size ? size : 1, 1);
  if (!pages) throw std::bad_alloc();
  return pages;
}

void FreePages(void* pages, std::size_t) { std::free(pages); }

const char* MapFileText(std::FILE*, std::size_t) { return nullptr; }

void UnmapFileText(const char*, std::size_t) {}

bool MappedTextFailed(const char*) { return false; }

// One processor: the module runs on the thread that calls it.
unsigned ProcessorCount() { return 1; }

struct TThreadGroup::TImpl {};

TThreadGroup::TThreadGroup() : Impl_(new TImpl) {}

TThreadGroup::~TThreadGroup() { delete Impl_; }

unsigned TThreadGroup::Start(unsigned, std::size_t, std::function<void(unsigned)>) { return 0; }

void TThreadGroup::Join() {}

// Standard error is the report; there is no box.
TFailureBox DefaultFailureBox() { return nullptr; }

long ReadStandardInput(char* buffer, unsigned long size) {
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

// Reads wait for their input: nothing tells ahead whether some is there.
bool StandardInputPending() { return false; }

#endif
