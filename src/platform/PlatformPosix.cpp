// Memory, mapped texts, threads and standard input on POSIX systems (the
// WebAssembly build has its own: PlatformWasm.cpp).
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)

#include <sys/mman.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <new>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/Platform.h"

std::string SystemErrorText(int error) { return std::strerror(error); }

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

namespace {

// The texts mapped now, for the handler of SIGBUS, which the system raises
// when a mapped page lies past the end of a file that shrank.
// Threads map and unmap texts at the same time: an entry is taken and given
// back under the lock, and its Length, which the handler reads first, is set
// last and cleared first.
struct TMappedText {
  char* Start;
  std::atomic<std::size_t> Length;  // whole pages; 0 for a free entry
  int File;            // a descriptor of the file, to tell a shrink from a failure
  bool Failed;         // a page the file still has could not be read
};
static_assert(std::atomic<std::size_t>::is_always_lock_free);
constexpr int MaxMappedTexts = 64;

// The process's one table of mapped texts, and the handler of SIGBUS that
// reads it: the one state of the program that is truly the process's.
struct TMappedTexts {
  TMappedText Entries[MaxMappedTexts];
  std::mutex Lock;
  struct sigaction PreviousBusAction;
  bool BusHandlerSet = false;
} Mapped;

std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// A page lost by one of our texts is replaced by zero bytes and the access
// goes on; any other fault goes to the handler there was before.
void OnBusError(int signal, siginfo_t* info, void* context) {
  auto* address = static_cast<char*>(info->si_addr);
  for (TMappedText& text : Mapped.Entries) {
    if (!text.Length || address < text.Start || address >= text.Start + text.Length) continue;
    auto* page = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(address) & ~(PageSize() - 1));
    // A page past the file's end now is one the file lost; any other is one
    // the system could not read.
    struct stat status;
    if (fstat(text.File, &status) != 0 || static_cast<std::uint64_t>(status.st_size) > static_cast<std::uint64_t>(page - text.Start))
      text.Failed = true;
    if (mmap(page, static_cast<std::size_t>(text.Start + text.Length - page), PROT_READ | PROT_WRITE,
             MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED)
      return;
  }
  if (Mapped.PreviousBusAction.sa_flags & SA_SIGINFO) {
    if (Mapped.PreviousBusAction.sa_sigaction) Mapped.PreviousBusAction.sa_sigaction(signal, info, context);
    return;
  }
  // The default action (or whatever was set): the access faults again and
  // ends the process as it would have.
  sigaction(SIGBUS, &Mapped.PreviousBusAction, nullptr);
}

bool SetBusHandler() {
  if (Mapped.BusHandlerSet) return true;
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &Mapped.PreviousBusAction) != 0) return false;
  Mapped.BusHandlerSet = true;
  return true;
}

}  // namespace

const char* MapFileText(std::FILE* file, std::size_t size) {
  const std::size_t pageSize = PageSize();
  if (size == 0 || size % pageSize == 0 || size > SIZE_MAX - pageSize) return nullptr;
  std::lock_guard<std::mutex> lock(Mapped.Lock);
  TMappedText* entry = nullptr;
  for (TMappedText& text : Mapped.Entries)
    if (!text.Length) {
      entry = &text;
      break;
    }
  if (!entry || !SetBusHandler()) return nullptr;
  const std::size_t length = (size + pageSize - 1) & ~(pageSize - 1);
#ifdef MAP_POPULATE
  constexpr int Populate = MAP_POPULATE;  // all pages at once, not one fault each
#else
  constexpr int Populate = 0;
#endif
  const int descriptor = dup(fileno(file));
  if (descriptor < 0) return nullptr;
  void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | Populate, descriptor, 0);
  if (map == MAP_FAILED) {
    close(descriptor);
    return nullptr;
  }
  auto* start = static_cast<char*>(map);
  entry->Start = start;
  entry->File = descriptor;
  entry->Failed = false;
  entry->Length = length;
  // The zero byte after the text goes into a private copy of the last page,
  // so that nothing the file does later can take it away.
  char* lastPage = start + length - pageSize;
  if (mprotect(lastPage, pageSize, PROT_READ | PROT_WRITE) != 0) {
    entry->Length = 0;
    munmap(map, length);
    close(descriptor);
    return nullptr;
  }
  start[size] = '\0';
  return start;
}

void UnmapFileText(const char* text, std::size_t) {
  if (!text) return;
  std::lock_guard<std::mutex> lock(Mapped.Lock);
  for (TMappedText& entry : Mapped.Entries)
    if (entry.Start == text && entry.Length) {
      const std::size_t length = entry.Length;
      entry.Length = 0;
      munmap(entry.Start, length);
      close(entry.File);
      entry.Start = nullptr;
      return;
    }
}

unsigned ProcessorCount() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

struct TThreadGroup::TImpl {
  struct TStart {
    TImpl* Group;
    unsigned Index;
  };
  std::function<void(unsigned)> Body;
  std::vector<TStart> Starts;
  std::vector<pthread_t> Threads;

  static void* Run(void* start) {
    auto* what = static_cast<TStart*>(start);
    what->Group->Body(what->Index);
    return nullptr;
  }
};

TThreadGroup::TThreadGroup() : Impl_(new TImpl) {}

TThreadGroup::~TThreadGroup() {
  Join();
  delete Impl_;
}

unsigned TThreadGroup::Start(unsigned count, std::size_t stackBytes, std::function<void(unsigned)> body) {
  Impl_->Body = std::move(body);
  Impl_->Starts.resize(count);
  Impl_->Threads.reserve(count);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return 0;
  pthread_attr_setstacksize(&attributes, stackBytes);
  for (unsigned i = 0; i < count; ++i) {
    Impl_->Starts[i] = {Impl_, i};
    pthread_t thread;
    if (pthread_create(&thread, &attributes, TImpl::Run, &Impl_->Starts[i]) != 0) break;
    Impl_->Threads.push_back(thread);
  }
  pthread_attr_destroy(&attributes);
  return static_cast<unsigned>(Impl_->Threads.size());
}

void TThreadGroup::Join() {
  for (pthread_t thread : Impl_->Threads) pthread_join(thread, nullptr);
  Impl_->Threads.clear();
}

bool MappedTextFailed(const char* text) {
  std::lock_guard<std::mutex> lock(Mapped.Lock);
  for (const TMappedText& entry : Mapped.Entries)
    if (entry.Start == text && entry.Length) return entry.Failed;
  return false;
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
