// Runs of bytes of one class, found a block at a time: the bodies of
// comments and the plain stretches of string literals.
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
// Identifiers are read a byte at a time at every level: they are short (a
// few bytes), and their end found in a block, with the name's words taken
// from the same block, ran fewer instructions but took longer (the length
// then waits for the block's classes, where the byte loop's exit is
// predicted and the words are loaded at once; doc/performance-log.md).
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

// A byte at a time.
struct TScalarRuns {
  static constexpr TScanLevel Level = slScalar;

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

// The SSE2 level: blocks of 16 bytes.
struct TSse2Runs {
  static constexpr TScanLevel Level = slSse2;

  static __m128i Splat(int c) { return _mm_set1_epi8(static_cast<char>(c)); }
  static __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static std::uint32_t Bits(__m128i v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
  static __m128i LineStop(__m128i v) {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, Splat('\n'))),
                        _mm_cmpeq_epi8(v, Splat('\r')));
  }
  static __m128i StringStopClass(__m128i v) {
    return _mm_or_si128(LineStop(v), _mm_or_si128(_mm_cmpeq_epi8(v, Splat('"')), _mm_cmpeq_epi8(v, Splat('\\'))));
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

// The AVX2 level: blocks of 32 bytes. Its code is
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
