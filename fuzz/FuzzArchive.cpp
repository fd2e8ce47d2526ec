// libFuzzer target: the map archive reader on the input bytes. The first
// byte chooses what is read: the implode decompressor alone on the rest
// (with an output limit from the second byte), or the rest as an archive
// whose header is looked for and whose script and natives are read by
// name. A TArchiveError is the expected outcome of a bad archive; a crash,
// a sanitizer report, a hang or memory beyond the limit is a bug.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/ArchiveBytes.h"
#include "archive/Explode.h"
#include "archive/MapInputs.h"
#include "archive/MpqArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 'E') {
    std::string out;
    Explode(rest.substr(1), out, std::size_t{data[1]} * 64);
    return 0;
  }
  TMemoryArchiveBytes bytes(rest);
  try {
    const auto header = FindMpqHeader(bytes);
    if (!header) return 0;
    TMpqArchive archive(bytes, *header);
    for (const char* name : MapScriptNames) {
      try {
        archive.Read(name);
      } catch (const TArchiveError&) {
      }
    }
    for (const char* name : MapNativesNames) {
      try {
        archive.Read(name);
      } catch (const TArchiveError&) {
      }
    }
  } catch (const TArchiveError&) {
  }
  return 0;
}
