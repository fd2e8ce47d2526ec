#include "archive/MapInputs.h"

#include <cctype>
#include <cstring>
#include <optional>

#include "archive/ArchiveBytes.h"
#include "documents/Failure.h"
#include "platform/Platform.h"

namespace {

[[noreturn]] void FailArchive(const std::string& path, const std::string& reason) {
  Fail("EArchiveError", txCannotReadMap, {{"path", FullPath(path.c_str())}, {"reason", reason}});
}

// The name of the map's script inside it; a failure when there is none.
std::string ScriptMember(TMapFiles& map, const std::string& path) {
  for (const char* name : MapScriptNames)
    if (map.Contains(name)) return name;
  const std::string full = FullPath(path.c_str());
  if (map.Contains(MapLuaScriptName))
    Fail("ENoScript", txLuaScript, {{"path", full}});
  Fail("ENoScript", txNoScript, {{"path", full}});
}

// The last part of a path, compared without regard to case.
bool SameBaseName(const std::string& path, const char* member) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const char* memberBase = std::strrchr(member, '\\') + 1;
  if (base.size() != std::strlen(memberBase)) return false;
  for (std::size_t i = 0; i < base.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(base[i])) != std::tolower(static_cast<unsigned char>(memberBase[i])))
      return false;
  return true;
}

// What the first look found in one command-line file.
struct TFoundMap {
  std::size_t Index;                  // its place on the command line
  std::vector<const char*> Natives;   // the natives it carries, in checking order
  std::string Script;                 // its script's name inside it, when it has one
};

}  // namespace

std::string TMapMemberSource::Text() const {
  try {
    int openError = 0;
    std::unique_ptr<TMapFiles> map = OpenMapFiles(Path_, openError);
    if (!map && !openError) FailArchive(Path_, "it is no longer an archive");
    if (!map)
      Fail("EFOpenError", txCannotOpen, {{"path", FullPath(Path_.c_str())}, {"reason", SystemErrorText(openError)}});
    if (Watcher_) Watcher_->MapOpened(Path_, *map);
    const std::string member = Member_.empty() ? ScriptMember(*map, Path_) : Member_;
    try {
      return map->Read(member);
    } catch (const TArchiveError& error) {
      throw TArchiveError(member + ": " + error.Message);
    }
  } catch (const TArchiveError& error) {
    FailArchive(Path_, error.Message);
  }
}

TExpandedInputs ExpandMapInputs(const std::vector<std::string>& files, TMapWatcher* watcher) {
  TExpandedInputs expanded;
  std::vector<TFoundMap> maps;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A pipe or a device is never opened here: reading one could wait.
    if (!IsRegularFile(files[i].c_str()) && !IsMapFolder(files[i])) continue;
    int openError = 0;
    try {
      std::unique_ptr<TMapFiles> map = OpenMapFiles(files[i], openError);
      if (!map) continue;
      TFoundMap found{i, {}, {}};
      for (const char* name : MapScriptNames)
        if (found.Script.empty() && map->Contains(name)) found.Script = name;
      for (const char* natives : MapNativesNames)
        if (map->Contains(natives)) found.Natives.push_back(natives);
      maps.push_back(std::move(found));
    } catch (const TArchiveError&) {
      // Unreadable: its turn reports why.
      maps.push_back({i, {}, {}});
    }
  }

  // Which command-line file each map's natives stand in for: the nearest
  // one before the map with the same name that no other map took.
  std::vector<TCheckInput> slots(files.size());
  std::vector<std::vector<TCheckInput>> before(files.size());  // inputs checked just before a map's script
  for (std::size_t i = 0; i < files.size(); ++i) slots[i].Name = files[i];
  std::vector<bool> taken(files.size(), false);
  auto sourceFor = [&](std::size_t index, const char* member, TMapWatcher* told) {
    expanded.Sources.push_back(std::make_unique<TMapMemberSource>(files[index], member ? member : "", told));
    return expanded.Sources.back().get();
  };
  std::vector<bool> isMap(files.size(), false);
  for (const TFoundMap& map : maps) isMap[map.Index] = true;
  for (const TFoundMap& map : maps) {
    for (const char* natives : map.Natives) {
      TCheckInput input;
      input.Name = files[map.Index] + "(" + natives + ")";
      input.Source = sourceFor(map.Index, natives, nullptr);
      input.InnerName = natives;
      std::size_t slot = map.Index;
      while (slot-- > 0)
        if (!isMap[slot] && !taken[slot] && SameBaseName(files[slot], natives)) break;
      if (slot < map.Index) {
        taken[slot] = true;
        input.Replaces = files[slot];
        slots[slot] = std::move(input);
      } else {
        before[map.Index].push_back(std::move(input));
      }
    }
    TCheckInput& script = slots[map.Index];
    script.Source = sourceFor(map.Index, map.Script.empty() ? nullptr : map.Script.c_str(), watcher);
    script.InnerName = map.Script;
  }
  expanded.Inputs.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (TCheckInput& input : before[i]) expanded.Inputs.push_back(std::move(input));
    if (isMap[i]) expanded.MapScripts.push_back(expanded.Inputs.size());
    expanded.Inputs.push_back(std::move(slots[i]));
  }
  return expanded;
}
