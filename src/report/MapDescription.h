// What the json and sarif reports say of a map input: what its
// war3map.w3i says (format, editor version, game version where the format
// has one, script language), or why that cannot be said. Read when the
// map's script comes to be checked, with the map open (a TMapWatcher), and
// written with the map's report without allocating.
#pragma once

#include <optional>
#include <string>

#include "archive/MapInputs.h"
#include "mapdata/MapInfo.h"
#include "report/PutText.h"

struct TMapDescription {
  std::string Name;  // the map as typed: whose report it goes with
  std::optional<TMapInfo> Info;
  std::string Note;  // without Info: "war3map.w3i: ..."
};

// Reads what the map says of itself.
TMapDescription DescribeMap(const std::string& name, TMapFiles& map);

// Keeps the description of the map whose script is read, for the writer
// to write with that input's report.
class TMapDescriptions final : public TMapWatcher {
 public:
  void MapOpened(const std::string& name, TMapFiles& map) override { Pending_ = DescribeMap(name, map); }
  // The description for the input of that name, taken (so written once).
  std::optional<TMapDescription> Take(std::string_view name) {
    if (!Pending_ || Pending_->Name != name) return std::nullopt;
    std::optional<TMapDescription> taken = std::move(Pending_);
    Pending_.reset();
    return taken;
  }

 private:
  std::optional<TMapDescription> Pending_;
};

// The script language's name in the reports: "jass", "lua", or the field's
// number for another value.
template <typename TPut>
void PutScriptLanguage(TPut&& put, const TMapInfo& info) {
  if (info.Language == TScriptLanguage::Jass) return put("\"jass\"");
  if (info.Language == TScriptLanguage::Lua) return put("\"lua\"");
  PutDecimal(put, info.LanguageValue);
}

// The game version "A.B.C.D", unquoted.
template <typename TPut>
void PutGameVersion(TPut&& put, const TMapInfo& info) {
  for (int i = 0; i < 4; ++i) {
    if (i) put(".");
    PutDecimal(put, info.GameVersion[i]);
  }
}

// The description as a JSON object: {"w3iFormat":31,"editorVersion":6111,
// "gameVersion":"1.32.8.15801","scriptLanguage":"jass"}, or {"note":"..."}.
template <typename TPut>
void PutMapDescription(TPut&& put, const TMapDescription& map) {
  if (!map.Info) {
    put("{\"note\":");
    PutJsonString(put, map.Note);
    put("}");
    return;
  }
  const TMapInfo& info = *map.Info;
  put("{\"w3iFormat\":");
  PutDecimal(put, info.Format);
  put(",\"editorVersion\":");
  PutDecimal(put, info.EditorVersion);
  if (info.HasGameVersion) {
    put(",\"gameVersion\":\"");
    PutGameVersion(put, info);
    put("\"");
  }
  put(",\"scriptLanguage\":");
  PutScriptLanguage(put, info);
  put("}");
}
