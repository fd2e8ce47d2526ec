// vorlane_gen OUTDIR TARGET_BYTES [SEED]: writes OUTDIR/natives.j and a
// script OUTDIR/script.j of at least TARGET_BYTES bytes. The same seed gives
// the same files.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "ScriptGenerator.h"

namespace {

// Accepts a plain number or one with a K, M or G suffix (powers of 1024).
bool ParseSize(const char* text, std::uint64_t& value) {
  const char* end = text + std::strlen(text);
  auto result = std::from_chars(text, end, value);
  if (result.ec != std::errc() || result.ptr == text) return false;
  if (result.ptr == end) return true;
  if (result.ptr + 1 != end) return false;
  switch (*result.ptr) {
    case 'k': case 'K': value <<= 10; return true;
    case 'm': case 'M': value <<= 20; return true;
    case 'g': case 'G': value <<= 30; return true;
    default: return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t target = 0;
  std::uint64_t seed = 1;
  if (argc < 3 || argc > 4 || !ParseSize(argv[2], target) || (argc == 4 && !ParseSize(argv[3], seed))) {
    std::fprintf(stderr, "usage: %s OUTDIR TARGET_BYTES[K|M|G] [SEED]\n", argc > 0 ? argv[0] : "vorlane_gen");
    return 2;
  }
  TGeneratedSources sources = GenerateSources(static_cast<std::size_t>(target), seed);
  if (!WriteSources(sources, argv[1])) return 1;
  std::size_t lines = 0;
  for (char c : sources.Script) lines += c == '\n';
  std::printf("%s/natives.j: %zu bytes\n%s/script.j: %zu bytes, %zu lines\n", argv[1], sources.Natives.size(), argv[1],
              sources.Script.size(), lines);
  return 0;
}
