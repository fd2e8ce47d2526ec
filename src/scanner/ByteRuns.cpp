#include "scanner/ByteRuns.h"

// Where the C library has already asked the processor (GNU's, for its own
// choice of string functions), its answer is read: asking again takes one
// `cpuid` per question, which on a virtual machine costs several
// microseconds each, at every start of the program.
#if defined(VORLANE_SCAN_BLOCKS) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
// The header's inline tests answer C's _Bool, which Clang's C++ lacks.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define VORLANE_LIBC_CPU_FEATURES 1
#endif
#endif

namespace {

#if defined(VORLANE_SCAN_BLOCKS)
bool ProcessorHasAvx2() {
#if defined(VORLANE_LIBC_CPU_FEATURES)
  // Active: the processor has it and the system keeps the 32-byte registers.
  return CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__GNUC__) || defined(__clang__)
  // The compiler's run-time library, with the system's support for the
  // 32-byte registers.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
#endif

TScanLevel FindBestScanLevel() {
#if defined(VORLANE_SCAN_BLOCKS)
  return ProcessorHasAvx2() ? slAvx2 : slSse2;
#else
  return slScalar;
#endif
}

}  // namespace

const char* ScanLevelName(TScanLevel level) {
  switch (level) {
    case slScalar: return "scalar";
    case slSse2: return "sse2";
    case slAvx2: return "avx2";
  }
  return "scalar";
}

bool ScanLevelAvailable(TScanLevel level) {
  switch (level) {
    case slScalar: return true;
#if defined(VORLANE_SCAN_BLOCKS)
    case slSse2: return true;
    case slAvx2: return ProcessorHasAvx2();
#else
    case slSse2:
    case slAvx2: return false;
#endif
  }
  return false;
}

TScanLevel BestScanLevel() {
  static const TScanLevel best = FindBestScanLevel();
  return best;
}
