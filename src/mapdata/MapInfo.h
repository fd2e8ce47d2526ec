// war3map.w3i, what a map says of itself: the file's format (18 for Reign of
// Chaos, 25 for The Frozen Throne, 28 from 1.31, 31 from 1.32, 32 and 33
// from 2.0.3), the editor's version, the game version it was saved with
// (from format 27) and its script language (from format 28). Only the
// fields up to the script language are read, and of those only these are
// kept; the file is not read past them.
#pragma once

#include <cstdint>
#include <string_view>

enum class TScriptLanguage : std::uint8_t { Jass, Lua, Other };

struct TMapInfo {
  std::uint32_t Format = 0;
  std::uint32_t Saves = 0;          // how many times the editor saved it
  std::uint32_t EditorVersion = 0;
  bool HasGameVersion = false;      // format 27 and later
  std::uint32_t GameVersion[4] = {};  // A.B.C.D: 1.32.8.15801
  // JASS before format 28, which has no such field; from 28 the field's
  // value (0 JASS, 1 Lua, anything else Other, kept in LanguageValue).
  TScriptLanguage Language = TScriptLanguage::Jass;
  std::uint32_t LanguageValue = 0;
};

inline constexpr std::uint32_t OldestMapInfoFormat = 18;
inline constexpr std::uint32_t NewestMapInfoFormat = 33;

// Reads the file's bytes; TMapDataError for a format outside 18 to 33 or a
// file that ends before its script language.
TMapInfo ReadMapInfo(std::string_view bytes);
