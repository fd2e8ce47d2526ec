// The server's view of the workspace: the documents open in the editor
// (their text is the editor's, never the file on disk), the settings, and
// the natives files each kind of script is checked after.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/Rules.h"

#include "lsp/MapFolders.h"
#include "lsp/Positions.h"
#include "lsp/SymbolIndex.h"
#include "project/ProjectFile.h"
#include "project/ProjectRules.h"

enum class TScriptKind : std::uint8_t { Other, Map, Ai };

// A text as one file of a run: its URI, its bytes and its line index.
struct TRunFile {
  std::string Uri;
  std::shared_ptr<const std::string> Text;
  std::shared_ptr<const TLineIndex> Lines;
};

// An edit of a suggestion: text[Start, End) becomes Text.
struct TStoredEdit {
  std::size_t Start = 0;
  std::size_t End = 0;
  std::string Text;
};

// A diagnostic of the last check, kept for the quick fixes, with what the
// check suggested for it (an undeclared name's nearest declared name, a
// conversion native): the quick fix's title, in the diagnostics' language,
// and its edits, in the order of the text; no title, no suggestion.
struct TStoredDiagnostic {
  std::size_t Start = 0;
  std::size_t End = 0;
  std::string Code;
  std::string Message;
  bool Warning = false;
  std::string SuggestionTitle;
  std::vector<TStoredEdit> SuggestionEdits;
};

struct TOpenDocument {
  std::string Uri;
  std::string Path;              // empty when the URI is not a file
  TScriptKind Kind = TScriptKind::Other;
  // The map folder whose script the document is (MapFolderOfScript), and
  // that map's data, read when a check or a request needs it; empty and
  // none for any other document.
  std::string MapFolder;
  std::shared_ptr<TMapState> Map;
  TRunFile Source;
  bool Dirty = true;             // changed since it was last checked
  // From the last check published: the files of the run (the natives, then
  // the document itself) and what the checker resolved.
  std::vector<TRunFile> RunFiles;
  TSymbolIndex Symbols;
  std::vector<TStoredDiagnostic> Diagnostics;
  // The server's count of changes when the document (or what it is checked
  // after) last changed, and when it was last handed to a check: a check of
  // an older count is stale.
  std::uint64_t Generation = 0;
  std::uint64_t Scheduled = 0;
  // The storage of an earlier index, for the next check to fill again.
  TSymbolIndex Spare;
  // What the last check's results take (CheckCostOf), counted in the open
  // documents' cost.
  std::size_t CheckCost = 0;
  // The semantic tokens of the last full answer and its id, from which the
  // next delta is made.
  std::vector<std::uint32_t> SemanticTokens;
  std::string SemanticTokensId;
};

// The memory a document's last check keeps: its symbol index (every
// declaration of the run, the natives' included, with its facts, and every
// use) and the storage of the one before it, its stored diagnostics and its
// list of run files, and its last semantic tokens. With the game's natives this is most of what a small open
// document costs.
std::size_t CheckCostOf(const TOpenDocument& document);

// The settings: natives files per script kind (a list that is not set is
// found in the workspace), and the rule settings the client gave, in the
// order they apply: over the project file's rules, as the command line's
// options are.
struct TSettings {
  std::optional<std::vector<std::string>> MapNatives;
  std::optional<std::vector<std::string>> AiNatives;
  TRuleOptions RuleOptions;
  // The client's defaults of the rules (the VS Code extension's "game" and
  // "recommended"), applied only where no project file gives the rules: a
  // project's vorlane.toml rules as on the command line.
  TRuleOptions DefaultRuleOptions;
  // The project's targets to check against (none: every one).
  std::vector<std::string> Targets;
};

// One check of a document: after the natives of its kind, or of a target of
// the project (a check per target the settings pick), under those rules.
struct TCheckRun {
  std::string Target;                // the target's name; empty without targets
  std::vector<std::string> Natives;  // paths, in checking order
  TRuleSettings NativesRules;        // the rules its natives are checked under
  TRuleSettings OwnRules;            // the document's
};

// A natives file as read from disk, kept until the file changes.
struct TCachedFile {
  std::filesystem::file_time_type Time;
  std::uintmax_t Size = 0;
  TRunFile Source;
};

// A natives file that could not be used, and why.
struct TNativesProblem {
  std::string Path;
  std::string Reason;
};

// The most the open documents may cost together (see TWorkspace::OpenCost):
// a document that would take them beyond it is not kept.
inline constexpr std::size_t MaxOpenDocumentsCost = std::size_t{1} << 30;

class TWorkspace {
 public:
  std::map<std::string, TOpenDocument> Documents;  // by URI
  std::vector<std::string> Folders;                 // paths of the workspace folders
  TSettings Settings;
  // Settings of a workspace folder of its own (by its path), as the client
  // answers `workspace/configuration` for it in a workspace of many folders.
  std::map<std::string, TSettings> FolderSettings;

  TOpenDocument& Open(const std::string& uri, std::string text);
  // Replaces a document's text; answers false for a document not open.
  bool Change(const std::string& uri, std::string text);
  // The same with a text already indexed.
  bool Change(const std::string& uri, std::shared_ptr<const std::string> text, std::shared_ptr<const TLineIndex> lines);
  void Close(const std::string& uri);
  // What the open documents cost together: each its text, its URI, its
  // line index, what its last check keeps (CheckCost) and 1 KiB for the
  // rest of its record.
  std::size_t OpenCost() const { return OpenCost_; }
  // What the natives files read from disk and kept cost: their texts and
  // line indexes. A natives file is read only where it fits in what
  // MaxOpenCost leaves beside OpenCost and this.
  std::size_t CachedCost() const { return CachedCost_; }
  // Counts what the document's last check keeps, in place of what it
  // counted before.
  void Recount(TOpenDocument& document);
  // The most OpenCost may be (tests make it smaller).
  std::size_t MaxOpenCost = MaxOpenDocumentsCost;

  // The natives files of a list a document is checked after, in order (a
  // natives file itself after the ones before it); `problems` collects
  // those that cannot be read.
  std::vector<TRunFile> NativesFor(const TOpenDocument& document, const std::vector<std::string>& list,
                                   std::vector<TNativesProblem>& problems);
  // The checks of a document (none for a document that is no script): one
  // per target of the project that the settings pick, when the project has
  // targets and the settings name no natives for its kind; else one, after
  // the natives list of its kind. `problem` says why the pick of targets
  // cannot be used (it names a target the project has not: every target is
  // checked then), in the language given.
  std::vector<TCheckRun> RunsFor(const TOpenDocument& document, bool isNatives, std::string& problem,
                                 const TLanguage& language);
  // Whether a path is a natives file of any list: a kind's or a target's.
  bool IsNativesPath(const std::string& path);
  // The natives list of a script kind: the settings (of the folder that
  // holds `path`, when it has its own), else what was found.
  const std::vector<std::string>& NativesList(TScriptKind kind, const std::string& path = {});
  // The settings a file is checked under: those of the workspace folder that
  // holds it when the client gave that folder its own, else the workspace's;
  // `folder` gets the folder its relative paths are taken from.
  const TSettings& SettingsFor(const std::string& path, std::string& folder) const;
  // Forgets what was found (natives, the project file), so the next check
  // looks again.
  void ForgetDiscovery() {
    Discovered_ = false;
    ProjectRead_ = false;
  }
  // The workspace's project file (vorlane.toml in the first workspace folder
  // or the nearest folder above it), read once after each ForgetDiscovery:
  // its natives are used where the settings name none, and its rules under
  // the settings', so the editor checks as `vorlane` does. None when there
  // is no such file or it cannot be used (as `vorlane` would refuse it);
  // then `problem` says why (empty when there is none).
  const TProjectFile* Project(std::string& problem);
  // The rules a document is checked under: the project file's, then those
  // of its [per-file] entries whose pattern matches the document's path,
  // then the client's settings. The game's own files are not linted, as on
  // the command line: `natives` gets the rules without the [per-file]
  // entries and without the opt-in warnings, which the natives that every
  // script shares are checked under, and a document that is a natives file
  // (`isNatives`) gets those with what its [per-file] entries turn on. A
  // map folder's script is checked against the map's data as well: its
  // rules begin with the "map" group selected, which the project's and the
  // client's rules go over (and may ignore).
  void RulesFor(const TOpenDocument& document, bool isNatives, TRuleSettings& natives, TRuleSettings& own);
  // The same over the rules of a run (`run`: the project's and the
  // settings', a target's profile and patch among them).
  void RulesOver(const TOpenDocument& document, bool isNatives, const TRuleSettings& run, TRuleSettings& natives,
                 TRuleSettings& own);

 private:
  void Discover();
  // The rules a document's run begins with: the defaults, and the "map"
  // group for a map folder's script.
  static TRuleSettings RunStart(const TOpenDocument& document);
  TRunFile FileText(const std::string& path, std::vector<TNativesProblem>& problems);
  void Forget(const std::string& path);

  std::size_t OpenCost_ = 0;
  std::size_t CachedCost_ = 0;
  bool Discovered_ = false;
  bool ProjectRead_ = false;
  std::optional<TProjectFile> Project_;
  std::string ProjectProblem_;
  std::vector<std::string> FoundMap_, FoundAi_, ResolvedMap_, ResolvedAi_;
  std::map<std::string, TCachedFile> Cache_;
};

TScriptKind ScriptKindOf(const std::string& uri);
// A path made absolute and normal, for comparing paths.
std::string NormalPath(const std::string& path);
// Finds the shallowest file of each name (compared without regard to case)
// in the folders; empty where none is found.
std::vector<std::string> FindShallowest(const std::vector<std::string>& folders, const std::vector<std::string>& names);
