// Map-data files built for the tests, byte by byte as the formats lay them
// out: war3map.w3i of any format, object files of any version, import lists.
// Shared by the reader tests, the archive fixtures and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TMapFacts;

// Little-endian pieces.
std::string Int32(std::int64_t value);
std::string Zstring(const std::string& text);

// A war3map.w3i of `format` with every field up to the script language (and
// a little of what follows, which the reader leaves alone); the game version
// is written from format 27, the language from 28.
struct TMapInfoSample {
  std::uint32_t Format = 31;
  std::uint32_t Saves = 7;
  std::uint32_t EditorVersion = 6111;
  std::uint32_t GameVersion[4] = {1, 32, 8, 15801};
  std::uint32_t Language = 0;
};
std::string MapInfoBytes(const TMapInfoSample& sample);

// One object of an object file, with a change of each value type (the name
// field, when given, as its string change).
struct TObjectSample {
  std::string Base;  // four characters
  std::string Id;    // four characters; unused in the table of changed game objects
  std::string Name;  // empty: no name change
};
// `nameField` is the kind's ("unam"), `levels` whether its changes carry a
// level and a column (doodads, abilities, upgrades).
std::string ObjectFileBytes(std::int32_t version, bool levels, const std::string& nameField,
                            const std::vector<TObjectSample>& changed, const std::vector<TObjectSample>& custom);

// A war3map.imp: version 1 and each path with its kind byte.
std::string ImportListBytes(const std::vector<std::pair<std::uint8_t, std::string>>& files);

// A small map with every part, as names inside the map ('\' between
// folders) and their bytes: a script, war3map.w3i (format 31), war3map.wts
// (string 1 "Fireball"), war3map.w3a (version 2: 'A000' based on 'AHfs',
// named "TRIGSTR_1"), war3mapSkin.w3u (version 3: 'h000'), an object table
// (Units\ItemData.slk: 'I000'), war3map.imp (war3mapImported\Icon.blp,
// which the map holds, and Listed\But\Missing.mdx, which it does not), the
// import and a file in another folder (Sounds\Own.WAV).
std::vector<std::pair<std::string, std::string>> MapDataSampleFiles();

// Everything the facts hold, a line each (w3i, strings with their texts,
// objects, notes), but the file names, which an archive without a list file
// cannot all tell: for comparing the facts of two maps.
std::string FactsText(const TMapFacts& facts);
