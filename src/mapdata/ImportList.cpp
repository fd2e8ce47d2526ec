/*
 * Turns the bytes of an import list into paths inside the map, adding the import folder where an
 * entry leaves it out.
 */
#include "mapdata/ImportList.h"

#include "mapdata/MapBytes.h"

std::vector<std::string> ReadImportList(std::string_view bytes) {
  TMapBytes in(bytes);
  const std::int32_t version = in.Int();
  if (version < 0 || version > 1) BadMapData("its version " + std::to_string(version) + " is not 0 or 1");
  const std::int32_t count = in.Int();
  if (count < 0) BadMapData("its count of files is negative (" + std::to_string(count) + ")");
  std::vector<std::string> paths;
  // Each file takes at least two bytes: a claimed count ends at the end.
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t kind = in.Byte();
    const std::string_view path = in.String();
    // With kind 5, "a.blp" becomes "war3mapImported\a.blp", while a path that already starts with
    // the folder is kept, so the folder is not doubled.
    const bool standard = kind == 5 || kind == 8;
    if (standard && path.substr(0, ImportFolder.size()) != ImportFolder)
      paths.push_back(std::string(ImportFolder) + std::string(path));
    else
      paths.emplace_back(path);
  }
  return paths;
}
