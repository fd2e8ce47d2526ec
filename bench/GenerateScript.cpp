// vorlane_gen OUTDIR TARGET_BYTES [SEED]: writes OUTDIR/natives.j and a
// script OUTDIR/script.j of at least TARGET_BYTES bytes. The same seed gives
// the same files.
// vorlane_gen --attack KIND OUTDIR TARGET_BYTES: writes the files of an
// attack input (AttackGenerator.h; KIND is globals, locals, parameters,
// extends or files) as OUTDIR/attack-NNNNNN.j, to be checked in that order.
// vorlane_gen --map OUTDIR MAP_BYTES [SEED]: writes a set shaped like a real
// map's (MapGenerator.h): OUTDIR/natives.j, OUTDIR/library.j and a map
// script OUTDIR/map.j of at least MAP_BYTES bytes, checked in that order.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include <filesystem>
#include <fstream>

#include "AttackGenerator.h"
#include "MapGenerator.h"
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

int WriteAttack(const char* kindName, const char* directory, const char* size) {
  TAttackKind kind;
  std::uint64_t target = 0;
  if (!AttackByName(kindName, kind) || !ParseSize(size, target)) {
    std::fprintf(stderr, "usage: vorlane_gen --attack globals|locals|parameters|extends|files OUTDIR TARGET_BYTES\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  std::vector<std::string> files = GenerateAttack(kind, static_cast<std::size_t>(target));
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "attack-%06zu.j", i);
    std::ofstream out(std::filesystem::path(directory) / name, std::ios::binary);
    out << files[i];
    if (!out.flush()) {
      std::fprintf(stderr, "cannot write %s/%s\n", directory, name);
      return 1;
    }
    bytes += files[i].size();
  }
  std::printf("%s/attack-*.j: %zu files, %zu bytes\n", directory, files.size(), bytes);
  return 0;
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (out.flush()) return true;
  std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
  return false;
}

int WriteMap(int argc, char** argv) {
  std::uint64_t target = 0;
  std::uint64_t seed = 1;
  if (!ParseSize(argv[3], target) || (argc == 5 && !ParseSize(argv[4], seed))) {
    std::fprintf(stderr, "usage: vorlane_gen --map OUTDIR MAP_BYTES [SEED]\n");
    return 2;
  }
  std::filesystem::path directory(argv[2]);
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  TMapSet set = GenerateMapSet(static_cast<std::size_t>(target), seed);
  if (!WriteText(directory / "natives.j", set.Natives) || !WriteText(directory / "library.j", set.Library) ||
      !WriteText(directory / "map.j", set.Map))
    return 1;
  std::printf("%s: natives.j %zu bytes, library.j %zu bytes, map.j %zu bytes (%zu deliberate faults)\n", argv[2],
              set.Natives.size(), set.Library.size(), set.Map.size(), set.Faults);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--map") == 0) return WriteMap(argc, argv);
  if (argc == 5 && std::strcmp(argv[1], "--attack") == 0) return WriteAttack(argv[2], argv[3], argv[4]);
  std::uint64_t target = 0;
  std::uint64_t seed = 1;
  if (argc < 3 || argc > 4 || !ParseSize(argv[2], target) || (argc == 4 && !ParseSize(argv[3], seed))) {
    std::fprintf(stderr,
                 "usage: vorlane_gen OUTDIR TARGET_BYTES[K|M|G] [SEED]\n"
                 "       vorlane_gen --map OUTDIR MAP_BYTES [SEED]\n"
                 "       vorlane_gen --attack globals|locals|parameters|extends|files OUTDIR TARGET_BYTES\n");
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
