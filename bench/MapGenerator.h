// Generates an input set shaped like the scripts of real maps, for timing the
// checker on what it mostly sees: a natives file of the usual kind (a few
// dozen handle types, some 940 constants and 1,260 natives), a library script of
// wrappers around the natives, and a map script of the requested size made
// of many short functions, heavy native calls, long `if`/`elseif` chains
// and string-heavy code, with a few deliberate faults (about one diagnostic
// per 20 KB). The same seed always gives the same texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TMapSet {
  std::string Natives;  // checked first
  std::string Library;  // checked second
  std::string Map;      // at least the requested number of bytes
  std::size_t Faults = 0;  // deliberate faults in the map, one diagnostic each
};

TMapSet GenerateMapSet(std::size_t mapBytes, std::uint64_t seed);
