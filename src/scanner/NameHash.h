// The 32-bit hash of a name, keyed per process.
//
// The scanner hashes every identifier once; the symbol tables index and
// filter names by that hash. Map scripts are untrusted, so the hash takes
// secret keys drawn from the system when the process starts: names that
// collide cannot be computed offline, and lookups stay short whatever the
// names. Each 16-byte piece of the name is mixed by a folded 64 x 64 -> 128
// bit multiply of the keyed words, which spreads every input bit over the
// whole result, low bits included.
#pragma once

#include <cstdint>
#include <cstring>

struct TNameHashKeys {
  std::uint64_t Start;
  std::uint64_t Left;
  std::uint64_t Right;
  std::uint64_t Final;
};

// Drawn once at start-up (static initialisation), before any name is hashed.
extern const TNameHashKeys NameHashKeys;

// The high and low halves of the 128-bit product, folded together.
inline std::uint64_t FoldedMultiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
  std::uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32, bLow = b & 0xffffffffu, bHigh = b >> 32;
  std::uint64_t lowLow = aLow * bLow, lowHigh = aLow * bHigh, highLow = aHigh * bLow, highHigh = aHigh * bHigh;
  std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xffffffffu) + (highLow & 0xffffffffu);
  std::uint64_t low = (lowLow & 0xffffffffu) | (middle << 32);
  std::uint64_t high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
  return low ^ high;
#endif
}

// The 8 or 4 bytes at p as one word, whatever their alignment.
inline std::uint64_t LoadWord64(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
inline std::uint32_t LoadWord32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The bytes of a name of 1 to 3 bytes as one word: the first, the middle
// and the last (so a shorter name repeats some).
inline std::uint64_t ShortNameWord(const char* name, std::uint32_t length) {
  auto byte = [&](std::uint32_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])); };
  return byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16;
}

// The last steps of FullHashOf: the state so far and the name's last two
// words, mixed.
inline std::uint32_t FinishNameHash(std::uint64_t hash, std::uint64_t left, std::uint64_t right) {
  const TNameHashKeys& keys = NameHashKeys;
  hash = FoldedMultiply(left ^ keys.Left ^ hash, right ^ keys.Right);
  return static_cast<std::uint32_t>(FoldedMultiply(hash, keys.Final));
}

// Reads the name in words of 8, 4 or 1 bytes, never outside it: a name of
// 16 bytes or fewer is two (possibly overlapping) words, a longer one a word
// pair per 16 bytes, the last pair overlapping the one before.
inline std::uint32_t FullHashOf(const char* name, std::uint32_t length) {
  auto load64 = LoadWord64;
  auto load32 = [](const char* p) { return static_cast<std::uint64_t>(LoadWord32(p)); };
  const TNameHashKeys& keys = NameHashKeys;
  std::uint64_t hash = keys.Start + length;
  std::uint64_t left, right;
  if (length > 16) {
    const char* last = name + length - 16;
    for (; name < last; name += 16)
      hash = FoldedMultiply(load64(name) ^ keys.Left ^ hash, load64(name + 8) ^ keys.Right);
    left = load64(last);
    right = load64(last + 8);
  } else if (length >= 8) {
    left = load64(name);
    right = load64(name + length - 8);
  } else if (length >= 4) {
    left = load32(name);
    right = load32(name + length - 4);
  } else if (length > 0) {
    left = ShortNameWord(name, length);
    right = 0;
  } else {
    left = right = 0;
  }
  return FinishNameHash(hash, left, right);
}
