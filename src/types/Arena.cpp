#include "types/Arena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Requests larger than this get a block of their own.
constexpr std::size_t LargeRequest = TArena::LargestBlockSize / 4;

char* AlignUp(char* p, std::size_t alignment) {
  auto value = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<char*>((value + alignment - 1) & ~(alignment - 1));
}

void* TakeFromHeap(std::size_t size) { return ::operator new(size); }
void GiveToHeap(void* block, std::size_t) { ::operator delete(block); }

constexpr TBlockSource Heap{TakeFromHeap, GiveToHeap};
TBlockSource BigBlocks = Heap;

}  // namespace

TBlockSource SetBlockSource(TBlockSource source) {
  TBlockSource previous = BigBlocks;
  BigBlocks = source;
  return previous;
}

namespace {

// Zeroed blocks from this size on come from the block source: a table this
// big is touched all over, so whole (huge) pages pay.
constexpr std::size_t BigZeroedBlock = std::size_t{1} << 20;

// Zeroed heap memory from calloc, which need not write fresh pages.
void* TakeZeroedFromHeap(std::size_t size) {
  void* block = std::calloc(1, size);
  if (!block) throw std::bad_alloc();
  return block;
}
void GiveZeroedToHeap(void* block, std::size_t) { std::free(block); }

}  // namespace

TZeroedBlock TakeZeroedBlock(std::size_t size) {
  if (size < BigZeroedBlock) return {TakeZeroedFromHeap(size), size, GiveZeroedToHeap};
  void* block = BigBlocks.Take(size);
  if (!BigBlocks.Zeroed) std::memset(block, 0, size);
  return {block, size, BigBlocks.Give};
}

TArena::TBlock TArena::TakeBlock(std::size_t size) {
  const TBlockSource& source = size >= LargestBlockSize ? BigBlocks : Heap;
  return {static_cast<char*>(source.Take(size)), size, source.Give};
}

void* TArena::Allocate(std::size_t size, std::size_t alignment) {
  char* start = Position_ ? AlignUp(Position_, alignment) : nullptr;
  if (start && start <= Limit_ && size <= static_cast<std::size_t>(Limit_ - start)) {
    Position_ = start + size;
    return start;
  }
  if (size > LargeRequest - alignment) return AllocateLarge(size, alignment);
  return AllocateInNextBlock(size, alignment);
}

// The block is made and the list grown before anything is recorded, so a
// request that runs out of memory changes nothing.
void* TArena::AllocateLarge(std::size_t size, std::size_t alignment) {
  if (size > SIZE_MAX - alignment) throw std::bad_alloc();
  Large_.reserve(Large_.size() + 1);
  Large_.push_back(TakeBlock(size + alignment));
  Reserved_ += size + alignment;
  return AlignUp(Large_.back().Start, alignment);
}

// Moves on to the next kept block that can hold the request, or adds a new
// block; blocks too small for it are passed over until the next rewind.
void* TArena::AllocateInNextBlock(std::size_t size, std::size_t alignment) {
  std::size_t next = Position_ ? Current_ + 1 : 0;
  while (next < Blocks_.size() && Blocks_[next].Size < size + alignment) ++next;
  if (next == Blocks_.size()) {
    std::size_t blockSize = NextBlockSize_;
    while (blockSize < size + alignment) blockSize *= 2;
    Blocks_.reserve(Blocks_.size() + 1);
    Blocks_.push_back(TakeBlock(blockSize));
    Reserved_ += blockSize;
    NextBlockSize_ = SizeAfter(blockSize);
  }
  Current_ = next;
  char* start = AlignUp(Blocks_[next].Start, alignment);
  Position_ = start + size;
  Limit_ = Blocks_[next].Start + Blocks_[next].Size;
  return start;
}

char* TArena::Copy(std::string_view text) {
  auto* copy = static_cast<char*>(Allocate(text.size() + 1, 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void TArena::RewindTo(const TMark& mark) {
  while (Large_.size() > mark.LargeCount) {
    GiveBlock(Large_.back());
    Reserved_ -= Large_.back().Size;
    Large_.pop_back();
  }
  Current_ = mark.Position ? mark.Block : 0;
  Position_ = mark.Position;
  Limit_ = Position_ ? Blocks_[Current_].Start + Blocks_[Current_].Size : nullptr;
}

void TArena::GiveBackUnused() {
  const std::size_t keep = Position_ ? Current_ + 1 : 0;
  while (Blocks_.size() > keep) {
    GiveBlock(Blocks_.back());
    Reserved_ -= Blocks_.back().Size;
    Blocks_.pop_back();
  }
  // Growth goes on from the last block kept, as if the others had never been.
  NextBlockSize_ = keep ? SizeAfter(Blocks_.back().Size) : FirstBlockSize_;
  NextBlockSize_ = std::max(NextBlockSize_, FirstBlockSize_);
}

void TArena::Swap(TArena& other) noexcept {
  std::swap(Blocks_, other.Blocks_);
  std::swap(Large_, other.Large_);
  std::swap(Current_, other.Current_);
  std::swap(Position_, other.Position_);
  std::swap(Limit_, other.Limit_);
  std::swap(Reserved_, other.Reserved_);
  std::swap(FirstBlockSize_, other.FirstBlockSize_);
  std::swap(NextBlockSize_, other.NextBlockSize_);
  std::swap(ThenLargest_, other.ThenLargest_);
}

void TArena::Release() {
  for (const TBlock& block : Blocks_) GiveBlock(block);
  for (const TBlock& block : Large_) GiveBlock(block);
  Blocks_.clear();
  Large_.clear();
  Current_ = 0;
  Position_ = Limit_ = nullptr;
  Reserved_ = 0;
  NextBlockSize_ = FirstBlockSize_;
}
