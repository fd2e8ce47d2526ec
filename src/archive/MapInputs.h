// Maps on the command line: a file whose content is an MPQ archive (the
// header at offset 0, or after user data at a multiple of 512 bytes), or a
// map folder (a directory named "*.w3x" or "*.w3m"), stands for its script,
// war3map.j (or scripts\war3map.j), checked under the map's name; the natives the map carries (scripts\common.j, scripts\Blizzard.j)
// are checked in place of the command line's natives files of the same
// name, or before the script when the command line has none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/MapFiles.h"
#include "check/Check.h"

// Told of each map when its script's turn comes, with the map open, before
// its script is read (so also for a map whose script is missing or cannot
// be read): the front end that wants to say more of the map (the json and
// sarif reports) reads what it needs then. A failure it throws is that
// input's failure.
class TMapWatcher {
 public:
  virtual ~TMapWatcher() = default;
  virtual void MapOpened(const std::string& name, TMapFiles& map) = 0;
};

// The inputs for the files named on the command line, in checking order,
// and what they borrow (the readers of map members).
struct TExpandedInputs {
  std::vector<TCheckInput> Inputs;
  std::vector<std::unique_ptr<TInputSource>> Sources;
  std::vector<std::size_t> MapScripts;  // the places in Inputs of the maps' scripts (each named as its map)
};

// Looks at each regular file: a map's inputs replace it (and the natives
// files it overrides); anything else is left as it is, read by the checker
// as before.
// A watcher, when given, hears of each map's script input (see TMapWatcher).
TExpandedInputs ExpandMapInputs(const std::vector<std::string>& files, TMapWatcher* watcher = nullptr);

// A member of a map, read when its turn comes: a TFailure of kind
// "EArchiveError" when the archive or the member cannot be read, "ENoScript"
// for a map without a JASS script. The source of
// a map's script tells the watcher, if it has one, of the map.
class TMapMemberSource final : public TInputSource {
 public:
  TMapMemberSource(std::string path, std::string member, TMapWatcher* watcher = nullptr)
      : Path_(std::move(path)), Member_(std::move(member)), Watcher_(watcher) {}
  std::string Text() const override;

 private:
  std::string Path_;
  std::string Member_;  // empty: the map's script, whichever name it has
  TMapWatcher* Watcher_;
};

// The member names a map's script and natives have inside it.
inline constexpr const char* MapScriptNames[] = {"war3map.j", "scripts\\war3map.j"};
inline constexpr const char* MapLuaScriptName = "war3map.lua";
inline constexpr const char* MapNativesNames[] = {"scripts\\common.j", "scripts\\Blizzard.j"};
