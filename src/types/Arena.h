// Bump allocators for the run. Symbols, their names, scopes and parameter
// lists are carved out of large blocks and released together at the end of
// the run. A function's local variables have an arena of their own, which the
// parser rewinds after every function that left nothing behind referring to
// them, so they cost no memory once the function is done.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

class TArena {
 public:
  TArena() = default;
  ~TArena() { Release(); }
  TArena(const TArena&) = delete;
  TArena& operator=(const TArena&) = delete;

  void* Allocate(std::size_t size, std::size_t alignment);
  // A zero-terminated copy of the text.
  char* Copy(std::string_view text);

  template <typename T, typename... Args>
  T* New(Args&&... args) {
    return new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }

  // A point to rewind to: everything allocated after it is given back, and
  // its blocks are kept for reuse.
  struct TMark {
    std::size_t Block;
    char* Position;
    std::size_t LargeCount;
  };
  TMark Mark() const { return {Current_, Position_, Large_.size()}; }
  void RewindTo(const TMark& mark);

  // Gives every block back to the system.
  void Release();

  // Bytes taken from the system and not given back.
  std::size_t Reserved() const { return Reserved_; }

 private:
  std::vector<char*> Blocks_;   // blocks of BlockSize, reused after a rewind
  std::vector<std::pair<char*, std::size_t>> Large_;  // blocks of their own for large requests
  std::size_t Current_ = 0;     // index of the block in use
  char* Position_ = nullptr;
  char* Limit_ = nullptr;
  std::size_t Reserved_ = 0;
};

// Everything that lives to the end of the run.
extern TArena SymbolArena;
// Local variables of the function being parsed.
extern TArena LocalArena;

inline void* ArenaAllocate(std::size_t size, std::size_t alignment) {
  return SymbolArena.Allocate(size, alignment);
}
inline char* ArenaCopy(std::string_view text) { return SymbolArena.Copy(text); }

template <typename T, typename... Args>
T* ArenaNew(Args&&... args) {
  return SymbolArena.New<T>(std::forward<Args>(args)...);
}

// Releases both arenas (at the end of the run).
void ReleaseArena();

// Bytes taken from the system by both arenas (for benchmarks).
std::size_t ArenaReserved();
