#include "scanner/ByteRuns.h"

namespace {

bool ProcessorHasAvx2() {
#if defined(VORLANE_SCAN_BLOCKS) && (defined(__GNUC__) || defined(__clang__))
  // The processor's own answer, with the system's support for the 32-byte
  // registers (checked by the compiler's run-time library).
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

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
