#include "types/Arena.h"

#include <cstdint>
#include <cstring>

TArena SymbolArena;
TArena LocalArena;

namespace {

constexpr std::size_t BlockSize = 1 << 20;
constexpr std::size_t LargeRequest = BlockSize / 4;

char* AlignUp(char* p, std::size_t alignment) {
  auto value = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<char*>((value + alignment - 1) & ~(alignment - 1));
}

}  // namespace

void* TArena::Allocate(std::size_t size, std::size_t alignment) {
  char* start = Position_ ? AlignUp(Position_, alignment) : nullptr;
  if (start && size <= static_cast<std::size_t>(Limit_ - start)) {
    Position_ = start + size;
    return start;
  }
  if (size + alignment > LargeRequest) {
    // Large requests get a block of their own; the current block stays in use.
    Large_.emplace_back(new char[size + alignment], size + alignment);
    Reserved_ += size + alignment;
    return AlignUp(Large_.back().first, alignment);
  }
  if (Position_) ++Current_;
  if (Current_ == Blocks_.size()) {
    Blocks_.push_back(new char[BlockSize]);
    Reserved_ += BlockSize;
  }
  Position_ = Blocks_[Current_];
  Limit_ = Position_ + BlockSize;
  start = AlignUp(Position_, alignment);
  Position_ = start + size;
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
    delete[] Large_.back().first;
    Reserved_ -= Large_.back().second;
    Large_.pop_back();
  }
  Current_ = mark.Block;
  Position_ = mark.Position;
  Limit_ = Position_ ? Blocks_[Current_] + BlockSize : nullptr;
  if (!Position_) Current_ = 0;
}

void TArena::Release() {
  for (char* block : Blocks_) delete[] block;
  for (auto& [block, size] : Large_) delete[] block;
  Blocks_.clear();
  Large_.clear();
  Current_ = 0;
  Position_ = Limit_ = nullptr;
  Reserved_ = 0;
}

void ReleaseArena() {
  SymbolArena.Release();
  LocalArena.Release();
}

std::size_t ArenaReserved() { return SymbolArena.Reserved() + LocalArena.Reserved(); }
