// Finding the natives files of a folder of maps and scripts by their names:
// common.j, Blizzard.j and common.ai, compared without regard to case,
// anywhere below the folder. `vorlane init` writes what it finds into a new
// vorlane.toml, and a project run without a vorlane.toml checks with it.
//
// Of two files of one name, the one in a folder named "natives" or
// "scripts" (any case) is taken, then the shallower one, then the one whose
// path sorts first; the others are kept, so that the choice can be told.
//
// The search is bounded whatever the folder holds: folders are read breadth
// first, one at a time, each in the order of its names, without entering
// hidden folders or following links
// to folders (so a loop of links cannot hold it up), and it stops after
// MaxSearchedEntries entries (files and folders together), saying so. A
// folder that cannot be read is passed over and named. Only regular files
// count (a link named common.j does not), and a file larger than
// MaxNativesFileSize is passed over: the game's natives are well under a
// megabyte, and nothing is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t MaxSearchedEntries = 200000;
inline constexpr std::uintmax_t MaxNativesFileSize = std::uintmax_t{64} << 20;

enum TNativesName { nnCommon, nnBlizzard, nnCommonAi, NativesNameCount };

// "common.j", "Blizzard.j", "common.ai".
std::string_view NativesFileName(TNativesName name);

// The natives name a file's last name is (without regard to case), or
// NativesNameCount for any other name.
TNativesName NativesNameOf(std::string_view fileName);

// Whether a file's last name (after the last '/' or '\') is one of the
// natives names; for the inside name of a map's natives ("scripts\common.j")
// too.
bool IsNativesFileName(std::string_view path);

struct TFoundNatives {
  // Per name, the file taken (empty when none was found) and the other
  // files of that name, in the order of the choice; paths as found (under
  // the folder searched).
  std::filesystem::path Taken[NativesNameCount];
  std::vector<std::filesystem::path> Others[NativesNameCount];
  // Scripts (.j, .ai) and maps (.w3m, .w3x) seen besides the natives.
  std::size_t Scripts = 0;
  std::size_t Maps = 0;
  bool Stopped = false;  // the search reached its limit of entries
  // Folders that could not be read (the first few) and how many there were,
  // and the files of a natives name passed over for their size.
  std::vector<std::string> Unreadable;
  std::size_t UnreadableCount = 0;
  std::vector<std::filesystem::path> TooLarge;

  bool Any() const { return !Taken[nnCommon].empty() || !Taken[nnBlizzard].empty() || !Taken[nnCommonAi].empty(); }
  // The natives of map scripts (common.j, Blizzard.j) and of AI scripts
  // (common.j, common.ai) that were found, in checking order.
  std::vector<std::filesystem::path> MapNatives() const;
  std::vector<std::filesystem::path> AiNatives() const;
};

// Searches the folder (and below) as described above, looking at `limit`
// entries at most.
TFoundNatives FindNatives(const std::filesystem::path& folder, std::size_t limit = MaxSearchedEntries);

// The files of the natives' names that were not taken, as patterns of
// [files] exclude (relative to `folder`, with '/'): copies of the natives are
// no scripts. A path that holds a character patterns read ('*', '?') would
// stand for more files than itself and is left out.
std::vector<std::string> OtherNativesPatterns(const TFoundNatives& found, const std::filesystem::path& folder);
