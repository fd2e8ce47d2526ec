// A bump allocator for the run: symbols, their names, scopes and parameter
// lists are carved out of large blocks and released together at the end.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <utility>

void* ArenaAllocate(std::size_t size, std::size_t alignment);

// A zero-terminated copy of the text in the arena.
char* ArenaCopy(std::string_view text);

// Releases every block (at the end of the run).
void ReleaseArena();

// Bytes taken from the system so far (for benchmarks and tests).
std::size_t ArenaReserved();

template <typename T, typename... Args>
T* ArenaNew(Args&&... args) {
  return new (ArenaAllocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
}
