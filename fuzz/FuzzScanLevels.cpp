// libFuzzer target: the scanner at every block level this processor runs
// (scanner/ByteRuns.h) against the scalar level, on the input bytes: the same
// tokens, name-table entries and diagnostics, with comments as tokens and as
// a check scans them. A difference stops the run (and leaves the input).
// Seeded with the fuzz corpus and the golden cases' files (.ci/run).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ScanLevelTrace.h"
#include "scanner/ByteRuns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool streaming : {false, true}) {
    const std::string expected = ScanTrace(text, slScalar, streaming);
    for (TScanLevel level : {slSse2, slAvx2}) {
      if (!ScanLevelAvailable(level)) continue;
      if (ScanTrace(text, level, streaming) == expected) continue;
      std::fprintf(stderr, "the %s level differs from the scalar one%s\n", ScanLevelName(level),
                   streaming ? " (streaming)" : "");
      std::abort();
    }
  }
  return 0;
}
