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

#include <bit>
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

// A name of up to 16 bytes as two words: its bytes, zero-padded to 16, in
// the order of memory (the low byte of Low is the first).
struct TShortNameWords {
  std::uint64_t Low = 0;
  std::uint64_t High = 0;
};

inline constexpr std::uint32_t ShortNameLength = 16;

// The words of a name of 0 to 16 bytes, read in words of 8, 4 or 1 bytes,
// never outside the name: the last word overlaps the one before and is
// shifted down past the bytes they share.
inline TShortNameWords ShortNameWordsOf(const char* name, std::uint32_t length) {
  TShortNameWords words;
  if constexpr (std::endian::native != std::endian::little) {
    char padded[ShortNameLength] = {};
    std::memcpy(padded, name, length);
    std::memcpy(&words.Low, padded, sizeof words.Low);
    std::memcpy(&words.High, padded + 8, sizeof words.High);
  } else if (length >= 8) {
    words.Low = LoadWord64(name);
    words.High = length > 8 ? LoadWord64(name + length - 8) >> (8 * (ShortNameLength - length)) : 0;
  } else if (length >= 4) {
    const std::uint64_t last = std::uint64_t{LoadWord32(name + length - 4)} >> (8 * (8 - length));
    words.Low = LoadWord32(name) | last << 32;
  } else if (length > 0) {
    auto byte = [&](std::uint32_t i) {
      return static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    };
    words.Low = byte(0) | byte(length / 2) | byte(length - 1);
  }
  return words;
}

// The last steps of FullHashOf: the state so far and the name's last two
// words, mixed.
inline std::uint32_t FinishNameHash(std::uint64_t hash, std::uint64_t left, std::uint64_t right) {
  const TNameHashKeys& keys = NameHashKeys;
  hash = FoldedMultiply(left ^ keys.Left ^ hash, right ^ keys.Right);
  return static_cast<std::uint32_t>(FoldedMultiply(hash, keys.Final));
}

// The hash of a name of up to 16 bytes from its words: a scanner that has
// the words already (read a block at a time) hashes without reading the
// name again.
inline std::uint32_t ShortNameHash(std::uint32_t length, const TShortNameWords& words) {
  return FinishNameHash(NameHashKeys.Start + length, words.Low, words.High);
}

// A name of 16 bytes or fewer (nearly every one) is its two zero-padded
// words; a longer one is read as a word pair per 16 bytes, the last pair
// overlapping the one before. Never reads outside the name.
inline std::uint32_t FullHashOf(const char* name, std::uint32_t length) {
  if (length <= ShortNameLength) return ShortNameHash(length, ShortNameWordsOf(name, length));
  auto load64 = LoadWord64;
  const TNameHashKeys& keys = NameHashKeys;
  std::uint64_t hash = keys.Start + length;
  const char* last = name + length - 16;
  for (; name < last; name += 16)
    hash = FoldedMultiply(load64(name) ^ keys.Left ^ hash, load64(name + 8) ^ keys.Right);
  return FinishNameHash(hash, load64(last), load64(last + 8));
}
