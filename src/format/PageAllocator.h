// An allocator for the formatter's long texts: what is 1 MiB or more comes
// as whole pages from the system (AllocatePages: huge pages where the
// system has them, so that writing a text of megabytes costs a few page
// faults, not one per 4 KiB), anything shorter from the heap.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Platform.h"

template <typename T>
struct TPageAllocator {
  using value_type = T;
  static constexpr std::size_t PagedBytes = std::size_t{1} << 20;

  TPageAllocator() = default;
  template <typename U>
  TPageAllocator(const TPageAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n * sizeof(T) >= PagedBytes) return static_cast<T*>(AllocatePages(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) >= PagedBytes) return FreePages(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <typename U>
  bool operator==(const TPageAllocator<U>&) const { return true; }
};

// A formatted text.
using TFormattedText = std::basic_string<char, std::char_traits<char>, TPageAllocator<char>>;
