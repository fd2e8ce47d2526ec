#include "scanner/NameHash.h"

#include <chrono>
#include <random>

#if !defined(VORLANE_FIXED_NAME_KEYS)

namespace {

// A key word from the system's random source; should that be missing, from
// the clock and the addresses this run was loaded at.
std::uint64_t DrawKey(std::uint64_t fallback) {
  try {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    auto now = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return FoldedMultiply(now ^ reinterpret_cast<std::uintptr_t>(&fallback), fallback);
  }
}

TNameHashKeys DrawKeys() {
  TNameHashKeys keys{};
  keys.Start = DrawKey(0x9e3779b97f4a7c15ULL);
  keys.Left = DrawKey(0xff51afd7ed558ccdULL);
  keys.Right = DrawKey(0xc4ceb9fe1a85ec53ULL);
  // An odd final key: the last multiply then loses no bit of the hash.
  keys.Final = DrawKey(0x2545f4914f6cdd1dULL) | 1;
  return keys;
}

}  // namespace

const TNameHashKeys NameHashKeys = DrawKeys();

#else

// Only in the instrumented build that takes the optimisation profile: the
// same scripts then give the same profile, and the same optimised build.
const TNameHashKeys NameHashKeys = {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL, 0xa4093822299f31d0ULL,
                                    0x082efa98ec4e6c89ULL | 1};

#endif
