// Bump allocators. Symbols, their names, scopes and parameter lists are
// carved out of large blocks and released together at the end of the run. A
// function's local variables have an arena of their own, which the parser
// rewinds after every function that left nothing behind referring to them, so
// they cost no memory once the function is done. A document keeps its
// diagnostics in a small arena of its own, released with the document.
//
// Every operation that can run out of memory leaves the arena as it was when
// it throws, so the arena stays usable (and rewindable) after the failure.
//
// Blocks of the largest size and beyond come from the block source, which a
// program may set at its start (the command-line program takes them from the
// system as huge pages); smaller blocks come from the heap.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

// Where the big blocks come from: by default the heap (operator new and
// delete). Take throws std::bad_alloc when it has no room; Give is handed
// back the size that Take was asked for.
struct TBlockSource {
  void* (*Take)(std::size_t size);
  void (*Give)(void* block, std::size_t size);
  bool Zeroed = false;  // what Take answers is all zero bytes
};

// A block of zero bytes for a big table, given back with its Give: from the
// block source from 1 MiB on, else from the heap.
struct TZeroedBlock {
  void* Start;
  std::size_t Size;
  void (*Give)(void* block, std::size_t size);
};
TZeroedBlock TakeZeroedBlock(std::size_t size);

// Sets the source of the big blocks taken from now on; answers the one it
// replaces. A block already taken goes back to the source it came from.
TBlockSource SetBlockSource(TBlockSource source);

class TArena {
 public:
  // Blocks start at firstBlockSize bytes and double up to the largest block
  // size (4 MiB); small arenas therefore stay small. With `thenLargest`, the
  // block after the first is of the largest size: a small first block from
  // the heap serves a run that needs little, the rest come as big blocks.
  explicit TArena(std::size_t firstBlockSize = LargestBlockSize, bool thenLargest = false)
      : FirstBlockSize_(firstBlockSize), NextBlockSize_(firstBlockSize), ThenLargest_(thenLargest) {}
  ~TArena() { Release(); }
  TArena(const TArena&) = delete;
  TArena& operator=(const TArena&) = delete;

  static constexpr std::size_t LargestBlockSize = std::size_t{4} << 20;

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
  // Gives back to the system the blocks a rewind left unused (those after
  // the block in use), so that after a rewind the arena holds no more than
  // it did at the mark: a check that ran out of memory leaves none taken.
  void GiveBackUnused();

  // Gives every block back to the system.
  void Release();
  // Exchanges the blocks (and so the contents) of two arenas.
  void Swap(TArena& other) noexcept;

  // Bytes taken from the system and not given back.
  std::size_t Reserved() const { return Reserved_; }

 private:
  struct TBlock {
    char* Start;
    std::size_t Size;
    void (*Give)(void* block, std::size_t size);  // where it goes back
  };
  static TBlock TakeBlock(std::size_t size);
  static void GiveBlock(const TBlock& block) { block.Give(block.Start, block.Size); }
  void* AllocateLarge(std::size_t size, std::size_t alignment);
  void* AllocateInNextBlock(std::size_t size, std::size_t alignment);

  std::vector<TBlock> Blocks_;  // blocks in order of use, reused after a rewind
  std::vector<TBlock> Large_;   // blocks of their own for large requests
  std::size_t Current_ = 0;     // index of the block in use (when Position_ is set)
  char* Position_ = nullptr;
  char* Limit_ = nullptr;
  std::size_t Reserved_ = 0;
  std::size_t FirstBlockSize_;
  std::size_t NextBlockSize_;
  bool ThenLargest_;
  std::size_t SizeAfter(std::size_t blockSize) const {
    return ThenLargest_ || blockSize >= LargestBlockSize ? LargestBlockSize : blockSize * 2;
  }
};
