// Writes the archive fixtures of tests/archive/data with StormLib: one map
// per compression and key, single unit, checksums and each protection, the
// expected script beside them and a manifest ("archive member expected");
// and mapdata.w3x, a protected map (no list file) with every part of a map's
// data (MapDataSampleFiles).
// Run by hand when the fixtures are to change:
//   build/debug/tests/archive/vorlane_make_archive_fixtures tests/archive/data
#include <cstdio>
#include <fstream>
#include <set>

#include "MapDataSamples.h"
#include "archive/StormLibArchives.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::string script = SampleScript(5000);
  std::ofstream(dir + "/script.j", std::ios::binary) << script;
  std::ofstream manifest(dir + "/manifest.txt", std::ios::binary);
  const std::set<std::string> chosen = {
      "stored-1024", "stored-encrypted-1024", "zlib-4096", "zlib-adjusted-1024", "zlib-encrypted-single-1024",
      "bzip2-1024", "pkware-adjusted-crc-1024", "implode-1024", "implode-encrypted-single-4096", "no-listfile",
      "user-data-512", "scripts-folder"};
  for (const TArchiveForm& form : AllArchiveForms()) {
    if (!chosen.count(form.Label)) continue;
    const std::string name = form.Label + ".w3x";
    const std::string error = WriteArchive(dir + "/" + name, form, script);
    if (!error.empty()) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
      return 1;
    }
    manifest << name << ' ' << form.Member << " script.j\n";
    if (form.Label == "no-listfile") {
      const std::string data = WriteArchiveFiles(dir + "/mapdata.w3x", form, MapDataSampleFiles());
      if (!data.empty()) {
        std::fprintf(stderr, "mapdata.w3x: %s\n", data.c_str());
        return 1;
      }
    }
  }
  return 0;
}
