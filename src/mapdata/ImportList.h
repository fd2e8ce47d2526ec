// war3map.imp, the list of the files the map's maker imported: a version,
// a count, then per file a byte that tells how its path is written (5 or 8:
// under "war3mapImported\", where the editor puts imports, 10 or 13: the
// full path in the map) and the path, zero-terminated. Which files the map
// really holds is its file table's to say; this list gives their names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view ImportFolder = "war3mapImported\\";

// The paths inside the map of the listed files; TMapDataError for a version
// other than 0 or 1 or a list that ends early.
std::vector<std::string> ReadImportList(std::string_view bytes);
