// A patch of the game, as a project's target names it ("1.26", "1.24b",
// "1.32.10", "2.0.3"), and what follows from it: the number the rules
// compare (documents/Rules.h), whether a map saved for a game version is
// newer, and the first patch that reads each format of war3map.w3i.
//
// A patch written with fewer parts stands for every patch of that series:
// "1.32" for 1.32.0 to the last 1.32.x, so that a map saved with 1.32.8 is
// not newer than it, while it is newer than "1.32.6".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TGamePatch {
  std::uint32_t Parts[4] = {};  // major, minor, then the parts given after them
  unsigned Count = 0;           // how many were given: 2 to 4
  char Letter = 0;              // "1.24b": 'b'; 0 for none
  std::string Text;             // as written

  // GamePatchNumber(major, minor), what the rules compare.
  std::uint32_t Number() const;
};

// MAJOR.MINOR, then a letter ("1.26a") or up to two more parts ("1.32.10",
// "1.32.10.18820"); major and minor below 1000. None for anything else.
std::optional<TGamePatch> ParseGamePatch(std::string_view text);

// Whether the game version A.B.C.D is newer than every patch that `patch`
// stands for.
bool IsNewerThan(const std::uint32_t (&version)[4], const TGamePatch& patch);

// Whether every patch that `patch` stands for comes before `first`.
bool IsBefore(const TGamePatch& patch, const TGamePatch& first);

// The first patch known to read war3map.w3i of this format: 28 came with
// 1.31, 31 with 1.32, 32 and 33 with 2.0.3, and a format between them with
// a patch no older than the one of the format below it. None for the
// formats before 28, which every patch a target is likely to name reads
// (18, Reign of Chaos; 25, The Frozen Throne).
std::optional<TGamePatch> FirstPatchReading(std::uint32_t w3iFormat);
