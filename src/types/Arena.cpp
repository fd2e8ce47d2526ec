#include "types/Arena.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t BlockSize = 1 << 20;

std::vector<char*> Blocks;
char* Position = nullptr;
char* Limit = nullptr;
std::size_t Reserved = 0;

char* NewBlock(std::size_t size) {
  char* block = new char[size];
  Blocks.push_back(block);
  Reserved += size;
  return block;
}

}  // namespace

void* ArenaAllocate(std::size_t size, std::size_t alignment) {
  auto aligned = [&](char* p) {
    auto value = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<char*>((value + alignment - 1) & ~(alignment - 1));
  };
  char* start = Position ? aligned(Position) : nullptr;
  if (!start || size > static_cast<std::size_t>(Limit - start)) {
    if (size + alignment > BlockSize / 4) {
      // Large requests get a block of their own; the current block stays in use.
      return aligned(NewBlock(size + alignment));
    }
    Position = NewBlock(BlockSize);
    Limit = Position + BlockSize;
    start = aligned(Position);
  }
  Position = start + size;
  return start;
}

char* ArenaCopy(std::string_view text) {
  auto* copy = static_cast<char*>(ArenaAllocate(text.size() + 1, 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void ReleaseArena() {
  for (char* block : Blocks) delete[] block;
  Blocks.clear();
  Position = Limit = nullptr;
  Reserved = 0;
}

std::size_t ArenaReserved() { return Reserved; }
