// Runs of bytes of one class, found a block at a time: the ends of
// identifiers, of comments and of the plain stretches of string literals.
//
// Three scan levels do the same: the scalar one, a byte at a time; SSE2
// (every x86-64 processor has it), 16 bytes at a time; AVX2, 32 bytes at a
// time, where the processor has it (asked once per process). A block is
// classified into a bit mask and the run's end is the mask's first set bit,
// so a run costs a few instructions per block and one well-predicted branch
// instead of one branch per byte. Every level gives the same answers
// (tests/ScanLevelsTest.cpp and fuzz/FuzzScanLevels.cpp hold them to the
// scalar one).
//
// A block is read only where all of it lies before `limit`, the first
// address from which a block of 32 bytes would pass the end of what may be
// read (the text, its zero byte and any room after it that its owner
// vouches for); the last bytes before the end go the scalar way. No byte
// outside the text's buffer is ever read.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "scanner/NameHash.h"

#if defined(__x86_64__) || defined(_M_X64)
#define VORLANE_SCAN_BLOCKS 1
#include <immintrin.h>
#endif

enum TScanLevel : std::uint8_t { slScalar, slSse2, slAvx2 };
inline constexpr int ScanLevelCount = 3;

// The widest block any level reads.
inline constexpr std::size_t WidestScanBlock = 32;

// "scalar", "sse2", "avx2".
const char* ScanLevelName(TScanLevel level);
// Whether this processor runs the level's code.
bool ScanLevelAvailable(TScanLevel level);
// The fastest level this processor runs, settled once per process.
TScanLevel BestScanLevel();

// The first address from which a block would pass `readableEnd` (one past
// the last byte that may be read): blocks are read only before it. For a
// text too short for any block, `text` itself, before which nothing is
// read.
inline const char* ScanBlockLimit(const char* text, const char* readableEnd) {
  const auto room = static_cast<std::size_t>(readableEnd - text);
  return room >= WidestScanBlock ? readableEnd - (WidestScanBlock - 1) : text;
}

// The bytes of an identifier after its first: letters, digits and "_".
struct TIdentifierBytes {
  bool Table[256];
  constexpr TIdentifierBytes() : Table() {
    for (int c = 0; c < 256; ++c)
      Table[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }
};
inline constexpr TIdentifierBytes IdentifierBytes;

inline bool IsIdentifierByte(char c) { return IdentifierBytes.Table[static_cast<unsigned char>(c)]; }

// A byte at a time.
struct TScalarRuns {
  static constexpr TScanLevel Level = slScalar;

  // The first byte from p on that is not an identifier's.
  static const char* IdentifierEnd(const char* p, const char*) {
    while (IsIdentifierByte(*p)) ++p;
    return p;
  }
  // The length of the identifier at `start` (its first byte is one), and
  // for one of up to ShortNameLength bytes its words.
  static std::uint32_t Identifier(const char* start, const char* limit, TShortNameWords& words) {
    const auto length = static_cast<std::uint32_t>(IdentifierEnd(start + 1, limit) - start);
    if (length <= ShortNameLength) words = ShortNameWordsOf(start, length);
    return length;
  }
  // The first zero byte, CR or LF from p on: where a comment ends.
  static const char* LineEnd(const char* p, const char*) {
    for (char c = *p; c != '\0' && c != '\n' && c != '\r'; c = *++p) {
    }
    return p;
  }
  // The first zero byte, CR, LF, '"' or '\' from p on: where the plain
  // bytes of a string literal end.
  static const char* StringStop(const char* p, const char*) {
    for (char c = *p; c != '\0' && c != '\n' && c != '\r' && c != '"' && c != '\\'; c = *++p) {
    }
    return p;
  }
};

#if defined(VORLANE_SCAN_BLOCKS)

// Masks[n]: n bytes of ones, then zeros.
struct TPrefixMasks {
  alignas(16) unsigned char Masks[17][16];
  constexpr TPrefixMasks() : Masks() {
    for (int n = 0; n <= 16; ++n)
      for (int i = 0; i < n; ++i) Masks[n][i] = 0xff;
  }
};
inline constexpr TPrefixMasks PrefixMasks{};

// The SSE2 level: blocks of 16 bytes. The identifier bytes are found by
// distances that are zero inside a class: a byte with bit 5 set, less 'a',
// saturated past 25 (only 'A' to 'Z' and 'a' to 'z' come out zero); the byte
// less '0' saturated past 9; the byte xor '_'.
struct TSse2Runs {
  static constexpr TScanLevel Level = slSse2;

  static __m128i Splat(int c) { return _mm_set1_epi8(static_cast<char>(c)); }
  static __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static std::uint32_t Bits(__m128i v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
  static __m128i IdentifierClass(__m128i v) {
    const __m128i letter = _mm_subs_epu8(_mm_add_epi8(_mm_or_si128(v, Splat(0x20)), Splat(-'a')), Splat(25));
    const __m128i digit = _mm_subs_epu8(_mm_add_epi8(v, Splat(-'0')), Splat(9));
    const __m128i distance = _mm_min_epu8(_mm_min_epu8(letter, digit), _mm_xor_si128(v, Splat('_')));
    return _mm_cmpeq_epi8(distance, _mm_setzero_si128());
  }
  static __m128i LineStop(__m128i v) {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, Splat('\n'))),
                        _mm_cmpeq_epi8(v, Splat('\r')));
  }
  static __m128i StringStopClass(__m128i v) {
    return _mm_or_si128(LineStop(v), _mm_or_si128(_mm_cmpeq_epi8(v, Splat('"')), _mm_cmpeq_epi8(v, Splat('\\'))));
  }

  static const char* IdentifierEnd(const char* p, const char* limit) {
    for (; p < limit; p += 16)
      if (const std::uint32_t stops = ~Bits(IdentifierClass(Load(p))) & 0xffff) return p + std::countr_zero(stops);
    return TScalarRuns::IdentifierEnd(p, limit);
  }
  // One block holds the whole of nearly every identifier: its length is
  // where the class ends, and its words are the block with the bytes past
  // the name cleared. No choice by length is made.
  static std::uint32_t Identifier(const char* start, const char* limit, TShortNameWords& words) {
    if (start >= limit) return TScalarRuns::Identifier(start, limit, words);
    const __m128i block = Load(start);
    const std::uint32_t stops = ~Bits(IdentifierClass(block)) & 0xffff;
    // A name of 16 bytes or more: the words of its first 16, which are its
    // own when it has just 16.
    const auto length = stops ? static_cast<std::uint32_t>(std::countr_zero(stops))
                              : static_cast<std::uint32_t>(IdentifierEnd(start + 16, limit) - start);
    const auto* mask = reinterpret_cast<const __m128i*>(PrefixMasks.Masks[stops ? length : ShortNameLength]);
    const __m128i name = _mm_and_si128(block, _mm_load_si128(mask));
    words.Low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(name));
    words.High = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(name, name)));
    return length;
  }
  static const char* LineEnd(const char* p, const char* limit) {
    for (; p < limit; p += 16)
      if (const std::uint32_t stops = Bits(LineStop(Load(p)))) return p + std::countr_zero(stops);
    return TScalarRuns::LineEnd(p, limit);
  }
  static const char* StringStop(const char* p, const char* limit) {
    for (; p < limit; p += 16)
      if (const std::uint32_t stops = Bits(StringStopClass(Load(p)))) return p + std::countr_zero(stops);
    return TScalarRuns::StringStop(p, limit);
  }
};

// The AVX2 level: blocks of 32 bytes for comments and strings. Its code is
// compiled for AVX2 alone (the target attribute) and inlined only into the
// handlers made for this level, which run only where the processor has it.
#define VORLANE_AVX2 [[gnu::target("avx2")]]

struct TAvx2Runs {
  static constexpr TScanLevel Level = slAvx2;

  VORLANE_AVX2 static __m256i Splat(int c) { return _mm256_set1_epi8(static_cast<char>(c)); }
  VORLANE_AVX2 static __m256i Load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  VORLANE_AVX2 static std::uint32_t Bits(__m256i v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
  VORLANE_AVX2 static __m256i LineStop(__m256i v) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()), _mm256_cmpeq_epi8(v, Splat('\n'))),
                           _mm256_cmpeq_epi8(v, Splat('\r')));
  }
  VORLANE_AVX2 static __m256i StringStopClass(__m256i v) {
    return _mm256_or_si256(LineStop(v),
                           _mm256_or_si256(_mm256_cmpeq_epi8(v, Splat('"')), _mm256_cmpeq_epi8(v, Splat('\\'))));
  }

  // Identifiers are short (16 bytes or fewer nearly always): SSE2's 16
  // bytes answer at once and need no 32-byte constants made first.
  static const char* IdentifierEnd(const char* p, const char* limit) { return TSse2Runs::IdentifierEnd(p, limit); }
  static std::uint32_t Identifier(const char* start, const char* limit, TShortNameWords& words) {
    return TSse2Runs::Identifier(start, limit, words);
  }
  VORLANE_AVX2 static const char* LineEnd(const char* p, const char* limit) {
    for (; p < limit; p += 32)
      if (const std::uint32_t stops = Bits(LineStop(Load(p)))) return p + std::countr_zero(stops);
    return TScalarRuns::LineEnd(p, limit);
  }
  VORLANE_AVX2 static const char* StringStop(const char* p, const char* limit) {
    for (; p < limit; p += 32)
      if (const std::uint32_t stops = Bits(StringStopClass(Load(p)))) return p + std::countr_zero(stops);
    return TScalarRuns::StringStop(p, limit);
  }
};

#else

// Without x86 vectors the block levels are the scalar one (and are not
// available: BestScanLevel answers slScalar).
struct TSse2Runs : TScalarRuns {
  static constexpr TScanLevel Level = slSse2;
};
struct TAvx2Runs : TScalarRuns {
  static constexpr TScanLevel Level = slAvx2;
};
#define VORLANE_AVX2

#endif
