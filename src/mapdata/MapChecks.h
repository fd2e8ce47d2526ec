// The checks of a map's script against the map's own data: unknown-trigstr
// (a "TRIGSTR_n" string whose string war3map.wts does not define),
// unknown-object-id (an id of the editor's custom shape that no object of
// the map has) and missing-import (a path under war3mapImported\ to a file
// the map does not hold). They judge each literal as the checker reads it
// (TLiteralObserver), so their diagnostics go through the checker: the
// rules in force, suppression comments and every format apply. A part of
// the map's data is asked for only when a literal first needs it (the
// strings for a "TRIGSTR_" string, the objects for an id of the custom
// shape, the files for an import path), through a TMapData that reads it
// once; a part that cannot be read leaves its check skipped, and the
// input's report carries one note that says which part and why.
//
// The command line and project runs give each map's script its checks
// (TMapCheckRun); the language server can keep a TMapData per map and judge
// an open war3map.j with a TMapChecks on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/MapInputs.h"
#include "check/Check.h"
#include "documents/Rules.h"
#include "mapdata/MapFacts.h"

// What a literal (its token's text, quotes included) is to the checks.
// The number a "TRIGSTR_" string names (by the game's rules, see
// TriggerStringReference), with the reference as written ("TRIGSTR_012",
// what follows its digits left out).
struct TTriggerStringLiteral {
  std::uint32_t Number = 0;
  std::string_view Reference;
};
std::optional<TTriggerStringLiteral> TriggerStringLiteral(std::string_view literal);
// The id of a raw id of the custom shape ('A000': a letter, a digit, then
// two of 0-9 and A-Z).
std::optional<std::uint32_t> CustomObjectIdLiteral(std::string_view literal);
// The path a string names under war3mapImported\ (any case), as the game
// looks it up: "\\" (and a lone "\") and "/" as one "\". None for another
// string, and for one that names no file there (the folder itself, a name
// ending in a separator).
std::optional<std::string> ImportPathLiteral(std::string_view literal);

// Whether the map holds the file at an import path: a model written .mdl
// is found as its .mdx too, which the game loads in its place.
bool HoldsImport(const TMapFileNames& files, std::string_view path);

// The checks of one map's script, on the map's data (borrowed: it keeps
// what was read for later checks of the same map).
class TMapChecks final : public TLiteralObserver {
 public:
  explicit TMapChecks(TMapData& data) : Data_(data) {}
  void Literal(TChecker& checker, const TToken& token) override;
  // "cannot check unknown-trigstr: war3map.wts: ..." for each check that
  // was skipped, joined by "; "; empty when none was.
  std::string_view Note() const override { return Note_; }
  // The map is let go once its script is checked (what was read whole stays).
  void Finished() override { Data_.Close(); }

 private:
  // Notes that the check was skipped, with the notes the data took since.
  void NoteSkipped(TErrorKind kind, std::size_t notesBefore);
  void CheckTriggerString(TChecker& checker, const TToken& token, const TTriggerStringLiteral& literal);
  void CheckObjectId(TChecker& checker, const TToken& token, std::uint32_t id);
  void CheckImport(TChecker& checker, const TToken& token, const std::string& path);

  TMapData& Data_;
  unsigned Skipped_ = 0;  // the checks skipped, by kind from ekUnknownTrigstr
  std::string Note_;
};

// The map checks of a run: each map's script among the inputs is given
// checks of its own when a map rule can report under its rules.
class TMapCheckRun {
 public:
  // `rules` are the run's, for the inputs that have none of their own.
  void Attach(TExpandedInputs& expanded, const TRuleSettings& rules);
  // The same for one input, the script of the map it names.
  void Attach(TCheckInput& script, const TRuleSettings& rules);

 private:
  struct TMap {
    explicit TMap(const std::string& path) : Data(path), Checks(Data) {}
    TMapData Data;
    TMapChecks Checks;
  };
  std::vector<std::unique_ptr<TMap>> Maps_;
};

// Whether a map rule can report under the settings.
bool MapRulesOn(const TRuleSettings& rules);
