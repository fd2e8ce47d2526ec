/*
 * Holds the open documents and decides what each is checked with: which natives come before it,
 * under which rules, and in how many runs. Open and Change store a text with its line index and
 * mark the document dirty; RunsFor yields the runs, and NativesFor turns a list of paths into
 * texts through FileText, which prefers an open document to the cache and the disk. Natives are
 * named by the settings, else the project file, else a walk of the folders. OpenCost_ and
 * CachedCost_ limit what FileText may read, so whatever changes a counted item takes its old cost
 * out first and adds the new one after.
 */
#include "lsp/Workspace.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <new>
#include <sstream>

#include "check/SourceFile.h"
#include "documents/Failure.h"
#include "lsp/Uri.h"
#include "project/Paths.h"

namespace {

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes above 127 give where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The line index is built before the move at the end, which leaves `shared` null. Text and Lines
// are shared pointers, so copies of a TRunFile share one text.
TRunFile MakeSource(std::string uri, std::string text) {
  TRunFile source;
  source.Uri = std::move(uri);
  auto shared = std::make_shared<const std::string>(std::move(text));
  source.Lines = std::make_shared<const TLineIndex>(*shared);
  source.Text = std::move(shared);
  return source;
}

// Folders are walked breadth first, so the first match of a name is the
// shallowest; within one depth, in name order. Hidden folders and links to
// folders are not entered, and the walk stops after this many entries.
constexpr std::size_t MaxWalkedEntries = 200000;

}  // namespace

// Judged by the extension alone, in any case: "War3Map.J" is Map, "x.AI" is Ai.
TScriptKind ScriptKindOf(const std::string& uri) {
  std::string lower = Lower(uri);
  if (EndsWith(lower, ".j")) return TScriptKind::Map;
  if (EndsWith(lower, ".ai")) return TScriptKind::Ai;
  return TScriptKind::Other;
}

// Paths are compared as plain strings elsewhere, so both sides have to pass through here first.
// The work is on the text: "/a/b/../c.j" becomes "/a/c.j" without following links, and letter case
// is kept. When no absolute path can be made, the path is normalized as given.
std::string NormalPath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  return absolute.lexically_normal().generic_string();
}

// The result runs parallel to `names`, with an empty string for a name that was not found. Names
// match in any case.
std::vector<std::string> FindShallowest(const std::vector<std::string>& folders,
                                        const std::vector<std::string>& names) {
  std::vector<std::string> found(names.size());
  std::vector<std::string> lowerNames;
  for (const std::string& name : names) lowerNames.push_back(Lower(name));
  std::size_t missing = names.size();
  std::size_t walked = 0;
  std::deque<std::filesystem::path> queue(folders.begin(), folders.end());
  // Stops as soon as each name has its match, so the rest of a large tree is not read.
  while (!queue.empty() && missing > 0 && walked < MaxWalkedEntries) {
    std::filesystem::path folder = queue.front();
    queue.pop_front();
    std::error_code error;
    std::vector<std::filesystem::directory_entry> entries;
    // The error_code forms do not throw: a folder that cannot be opened or read on gives what was
    // listed so far, and the walk goes on with the next one.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      entries.push_back(*it);
      if (++walked >= MaxWalkedEntries) break;
    }
    // A directory iterator gives entries in no fixed order; sorting makes the choice between equal
    // candidates the same on each run.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries) {
      std::string name = entry.path().filename().string();
      std::error_code status;
      // is_directory follows links, so the link test is what keeps a link to a parent folder from
      // making the walk circle.
      if (entry.is_directory(status) && !entry.is_symlink(status)) {
        if (!name.empty() && name[0] != '.') queue.push_back(entry.path());
        continue;
      }
      std::string lower = Lower(name);
      for (std::size_t i = 0; i < names.size(); ++i) {
        // A name that already has a match is passed over, which keeps the shallower one and counts
        // `missing` down once per name.
        if (found[i].empty() && lower == lowerNames[i]) {
          found[i] = NormalPath(entry.path().string());
          --missing;
        }
      }
    }
  }
  return found;
}

namespace {

// Uses the stored CheckCost instead of measuring again, so that the amount subtracted later equals
// the amount added. With 8-byte sizes, an unchecked document of 1000 bytes, 40 lines and a 20-byte
// URI costs 1000 + 20 + 320 + 0 + 1024 = 2364.
std::size_t DocumentCost(const TOpenDocument& document) {
  const TRunFile& source = document.Source;
  std::size_t text = source.Text ? source.Text->size() : 0;
  std::size_t lines = source.Lines ? source.Lines->LineCount() : 0;
  return text + document.Uri.size() + lines * sizeof(std::size_t) + document.CheckCost + 1024;
}

// The heap a string takes beyond its own record: none within the short
// string buffer, else its room and the allocator's own 16 bytes.
std::size_t HeapOf(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 + 16 : 0; }

}  // namespace

// A natives file kept: its text and its line index.
std::size_t CachedCostOf(const TCachedFile& file) {
  const TRunFile& source = file.Source;
  return (source.Text ? source.Text->size() : 0) + (source.Lines ? source.Lines->LineCount() * sizeof(std::size_t) : 0);
}

// Counts capacities, not sizes, since a list that was emptied still holds its storage.
std::size_t CheckCostOf(const TOpenDocument& document) {
  std::size_t cost = 0;
  // A declaration's name is in its run file's text, which is counted there.
  for (const TSymbolIndex* symbols : {&document.Symbols, &document.Spare})
    cost += symbols->Declarations.capacity() * sizeof(TDeclaration) +
            symbols->Parameters.capacity() * sizeof(std::uint32_t) + symbols->Uses.capacity() * sizeof(TUse);
  cost += document.Diagnostics.capacity() * sizeof(TStoredDiagnostic);
  for (const TStoredDiagnostic& diagnostic : document.Diagnostics) {
    cost += HeapOf(diagnostic.Code) + HeapOf(diagnostic.Message) + HeapOf(diagnostic.SuggestionTitle) +
            diagnostic.SuggestionEdits.capacity() * sizeof(TStoredEdit);
    for (const TStoredEdit& edit : diagnostic.SuggestionEdits) cost += HeapOf(edit.Text);
  }
  cost += document.RunFiles.capacity() * sizeof(TRunFile);
  cost += document.SemanticTokens.capacity() * sizeof(std::uint32_t);
  for (const TRunFile& file : document.RunFiles) cost += HeapOf(file.Uri);
  return cost;
}

// The document has to be one already counted in OpenCost_. The old cost is subtracted while
// CheckCost still has its old value; with the new value in place first, the total would drift and,
// being unsigned, could wrap.
void TWorkspace::Recount(TOpenDocument& document) {
  OpenCost_ -= DocumentCost(document);
  document.CheckCost = CheckCostOf(document);
  OpenCost_ += DocumentCost(document);
}

// Opening a URI that is already open replaces its text and keeps the entry, so the old cost is
// taken out first; a new entry has none to take out.
TOpenDocument& TWorkspace::Open(const std::string& uri, std::string text) {
  auto [found, added] = Documents.try_emplace(uri);
  TOpenDocument& document = found->second;
  if (!added) OpenCost_ -= DocumentCost(document);
  document.Uri = uri;
  std::string path = PathFromUri(uri);
  // A URI that is not a file: URI keeps an empty path, which the path tests elsewhere take as "no
  // file", instead of being made absolute.
  document.Path = path.empty() ? std::string() : NormalPath(path);
  document.Kind = ScriptKindOf(uri);
  const std::string folder = document.Kind == TScriptKind::Map ? MapFolderOfScript(document.Path) : std::string();
  // The map state survives a reopening while the folder stays the same. It is made anew when the
  // folder changed or there is none yet, and dropped when the document no longer belongs to a map
  // folder.
  if (folder != document.MapFolder || (!folder.empty() && !document.Map)) {
    document.MapFolder = folder;
    document.Map = folder.empty() ? nullptr : std::make_shared<TMapState>(folder);
  }
  document.Source = MakeSource(uri, std::move(text));
  document.Dirty = true;
  OpenCost_ += DocumentCost(document);
  return document;
}

// False when the document is not open. The facts of the last check stay, and stay counted, until
// Recount measures them again.
bool TWorkspace::Change(const std::string& uri, std::string text) {
  auto found = Documents.find(uri);
  if (found == Documents.end()) return false;
  OpenCost_ -= DocumentCost(found->second);
  found->second.Source = MakeSource(uri, std::move(text));
  found->second.Dirty = true;
  OpenCost_ += DocumentCost(found->second);
  return true;
}

// For a caller that already has the text and its index; `lines` must have been made from this very
// `text`, as the two are stored as a pair.
bool TWorkspace::Change(const std::string& uri, std::shared_ptr<const std::string> text,
                        std::shared_ptr<const TLineIndex> lines) {
  auto found = Documents.find(uri);
  if (found == Documents.end()) return false;
  OpenCost_ -= DocumentCost(found->second);
  found->second.Source = {uri, std::move(text), std::move(lines)};
  found->second.Dirty = true;
  OpenCost_ += DocumentCost(found->second);
  return true;
}

void TWorkspace::Close(const std::string& uri) {
  auto found = Documents.find(uri);
  if (found == Documents.end()) return;
  OpenCost_ -= DocumentCost(found->second);
  Documents.erase(found);
}

// Each list is in the order of checking, since NativesFor gives a natives file the ones listed
// before it: common.j leads both lists, then Blizzard.j for maps and common.ai for AI scripts. A
// file not found is left out.
void TWorkspace::Discover() {
  std::vector<std::string> found = FindShallowest(Folders, {"common.j", "Blizzard.j", "common.ai"});
  FoundMap_.clear();
  FoundAi_.clear();
  if (!found[0].empty()) FoundMap_.push_back(found[0]), FoundAi_.push_back(found[0]);
  if (!found[1].empty()) FoundMap_.push_back(found[1]);
  if (!found[2].empty()) FoundAi_.push_back(found[2]);
  // Set even when nothing was found, so that the walk is not repeated for each question.
  Discovered_ = true;
}

// Reads the project file of the first folder once and remembers the outcome, a failure included:
// later calls give the same problem without touching the disk. The pointer leads into Project_, so
// it holds until the project is read again.
const TProjectFile* TWorkspace::Project(std::string& problem) {
  if (!ProjectRead_) {
    ProjectRead_ = true;
    Project_.reset();
    ProjectProblem_.clear();
    if (!Folders.empty()) {
      if (std::optional<std::filesystem::path> path = FindProjectFile(std::filesystem::path(Folders.front()))) {
        TProjectFile project;
        TRuleSettings scratch;
        // The rules are applied to a scratch copy just to prove them valid. Only a project that
        // passes all three steps is kept, which is why later callers may ignore the problem text.
        // The first step that fails ends the chain, so its message is the one that stays.
        if (ReadProjectFile(*path, project, ProjectProblem_) &&
            ApplyProjectRules(project, project.Rules, scratch, ProjectProblem_) &&
            CheckPerFileRules(project, ProjectProblem_))
          Project_ = std::move(project);
      }
    }
  }
  problem = ProjectProblem_;
  return Project_ ? &*Project_ : nullptr;
}

// The longest folder that contains the path wins, and the general settings apply when none does.
// `folder` receives the base for relative natives paths.
const TSettings& TWorkspace::SettingsFor(const std::string& path, std::string& folder) const {
  folder = Folders.empty() ? std::string() : Folders.front();
  const TSettings* settings = &Settings;
  std::size_t longest = 0;
  for (const auto& [root, own] : FolderSettings) {
    // The next character must be a slash, so that a sibling with a longer name does not count:
    // "/w/map" does not contain "/w/maps/a.j", while "/w" and "/w/maps" both do, and the second
    // wins.
    const bool inside = path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                        (root.back() == '/' || path[root.size()] == '/');
    if (inside && root.size() > longest) {
      longest = root.size();
      settings = &own;
      folder = root;
    }
  }
  return *settings;
}

TRuleSettings TWorkspace::RunStart(const TOpenDocument& document) {
  TRuleSettings start;
  std::string ignored;
  if (!document.MapFolder.empty()) ApplyRuleList(start, TRuleAction::Select, "map", ignored);
  return start;
}

// Layers are applied from weak to strong: the start for the document, then the project's rules or,
// without a project, the default options, then the options set in the settings.
void TWorkspace::RulesFor(const TOpenDocument& document, bool isNatives, TRuleSettings& natives, TRuleSettings& own) {
  std::string problem, folder;
  const TProjectFile* project = Project(problem);
  const TSettings& settings = SettingsFor(document.Path, folder);
  TRuleSettings run = RunStart(document);
  // Checked when the file was read.
  if (project)
    ApplyProjectRules(*project, project->Rules, run, problem);
  else
    ApplyRuleOptions(settings.DefaultRuleOptions, run);
  ApplyRuleOptions(settings.RuleOptions, run);
  RulesOver(document, isNatives, run, natives, own);
}

// Splits a run's finished rules into those for the natives and those for the document itself, then
// lets the project's per-file rules refine the latter. A document that is itself a natives file
// starts from the natives' rules.
void TWorkspace::RulesOver(const TOpenDocument& document, bool isNatives, const TRuleSettings& run,
                           TRuleSettings& natives, TRuleSettings& own) {
  std::string problem, folder;
  const TProjectFile* project = Project(problem);
  const TRuleOptions& options = SettingsFor(document.Path, folder).RuleOptions;
  natives = NativesRuleSettings(run);
  own = isNatives ? natives : run;
  if (!project || project->PerFile.empty() || document.Path.empty()) return;
  const std::filesystem::path relative = PathFromUtf8(document.Path).lexically_relative(project->Folder);
  // Per-file rules apply inside the project's folder. For a project in /w/p, the document /w/x.j
  // gives "../x.j" and keeps the run's rules; an empty result means the two paths have no common
  // base.
  if (relative.empty() || *relative.begin() == "..") return;
  own = isNatives ? NativesFileRules(*project, run, GenericUtf8Of(relative))
                  : ScriptRules(*project, run, GenericUtf8Of(relative), options);
}

// Other documents get no run. Without project targets, or when the settings name the natives for
// this kind, there is a single unnamed run; otherwise one for each picked target.
std::vector<TCheckRun> TWorkspace::RunsFor(const TOpenDocument& document, bool isNatives, std::string& problem,
                                           const TLanguage& language) {
  std::vector<TCheckRun> runs;
  if (document.Kind == TScriptKind::Other) return runs;
  std::string ignored, folder;
  const TProjectFile* project = Project(ignored);
  const TSettings& settings = SettingsFor(document.Path, folder);
  const bool namedInSettings = (document.Kind == TScriptKind::Ai ? settings.AiNatives : settings.MapNatives).has_value();
  if (!project || project->Targets.empty() || namedInSettings) {
    runs.emplace_back();
    runs.back().Natives = NativesList(document.Kind, document.Path);
    RulesFor(document, isNatives, runs.back().NativesRules, runs.back().OwnRules);
    return runs;
  }
  std::vector<const TProjectTarget*> picked;
  // When the targets named in the settings cannot be picked, `problem` keeps the reason and the
  // pick is repeated with no names, so the document is still checked. The second call writes to
  // `ignored` to leave that reason intact.
  if (!PickTargets(*project, settings.Targets, picked, problem, language)) {
    picked.clear();
    PickTargets(*project, {}, picked, ignored);
  }
  TRuleSettings projectRules = RunStart(document);
  ApplyProjectRules(*project, project->Rules, projectRules, ignored);
  for (const TProjectTarget* target : picked) {
    TCheckRun run;
    run.Target = target->Name;
    // A map script takes its target's natives. An AI script takes the target's own list if it has
    // one, else the project's.
    const std::vector<std::filesystem::path>& natives =
        document.Kind == TScriptKind::Map ? target->MapNatives
                                          : (target->HasAiNatives ? target->AiNatives : project->AiNatives);
    for (const std::filesystem::path& path : natives) run.Natives.push_back(NormalPath(path.string()));
    TRuleSettings rules;
    // Its profile was checked when the file was read.
    TargetRules(*project, projectRules, *target, settings.RuleOptions, rules, ignored);
    RulesOver(document, isNatives, rules, run.NativesRules, run.OwnRules);
    runs.push_back(std::move(run));
  }
  return runs;
}

// Expects a path in NormalPath's form. The targets' lists are searched as well because NativesList
// does not look into targets.
bool TWorkspace::IsNativesPath(const std::string& path) {
  if (path.empty()) return false;
  for (TScriptKind kind : {TScriptKind::Map, TScriptKind::Ai})
    for (const std::string& listed : NativesList(kind, path))
      if (listed == path) return true;
  std::string problem;
  const TProjectFile* project = Project(problem);
  if (!project) return false;
  for (const TProjectTarget& target : project->Targets)
    for (const auto* list : {&target.MapNatives, &target.AiNatives})
      for (const std::filesystem::path& listed : *list)
        if (NormalPath(listed.string()) == path) return true;
  return false;
}

// The result refers to a member that the next call for the same kind may refill, even for another
// path, so a caller that keeps it has to copy it. An empty list in the settings still counts as
// set and means no natives.
const std::vector<std::string>& TWorkspace::NativesList(TScriptKind kind, const std::string& path) {
  std::string folder;
  const TSettings& settings = SettingsFor(path, folder);
  const std::optional<std::vector<std::string>>& set =
      kind == TScriptKind::Ai ? settings.AiNatives : settings.MapNatives;
  std::vector<std::string>& resolved = kind == TScriptKind::Ai ? ResolvedAi_ : ResolvedMap_;
  std::string problem;
  const TProjectFile* project = set ? nullptr : Project(problem);
  if (project && project->HasNatives) {
    // The project's paths are relative to its file, already joined to its folder.
    resolved.clear();
    for (const std::filesystem::path& path : kind == TScriptKind::Ai ? project->AiNatives : project->MapNatives)
      resolved.push_back(NormalPath(path.string()));
    return resolved;
  }
  if (set) {
    // Relative paths are taken from the settings' folder.
    resolved.clear();
    for (const std::string& name : *set) {
      std::filesystem::path p(name);
      // With the folder "/w", "lib/common.j" becomes "/w/lib/common.j"; an absolute path stays as
      // it is.
      if (p.is_relative() && !folder.empty()) p = std::filesystem::path(folder) / p;
      resolved.push_back(NormalPath(p.string()));
    }
    return resolved;
  }
  if (!Discovered_) Discover();
  return kind == TScriptKind::Ai ? FoundAi_ : FoundMap_;
}

// On failure the result has a null Text and one entry is added to `problems`. An open document
// answers first, so edits not yet saved are seen by the documents that depend on them.
TRunFile TWorkspace::FileText(const std::string& path, std::vector<TNativesProblem>& problems) {
  for (const auto& [uri, document] : Documents)
    if (document.Path == path) return document.Source;
  std::error_code error;
  auto time = std::filesystem::last_write_time(path, error);
  // The size is asked for only when the time could be read, so `error` holds the first failure for
  // the test below.
  std::uintmax_t size = error ? 0 : std::filesystem::file_size(path, error);
  if (error) {
    Forget(path);
    problems.push_back({path, error.message()});
    return {};
  }
  if (!std::filesystem::is_regular_file(path, error)) {
    Forget(path);
    problems.push_back({path, "is not a file"});
    return {};
  }
  auto cached = Cache_.find(path);
  // Both time and size must match; a difference in either means reading the file again.
  if (cached != Cache_.end() && cached->second.Time == time && cached->second.Size == size)
    return cached->second.Source;
  // Done before the room is computed, so the outdated copy no longer takes any of it, and before
  // the entry is refilled, where only the new cost is added.
  Forget(path);
  // As the command line reads it (up to its first zero byte, at most
  // MaxSourceSize), and within what the budget of the open documents and
  // the natives kept leaves.
  const std::size_t used = OpenCost_ + CachedCost_;
  // The comparison guards an unsigned subtraction: once the budget is used up the room is 0, not a
  // huge wrapped number.
  const std::size_t room = used < MaxOpenCost ? MaxOpenCost - used : 0;
  std::string text;
  try {
    const TSourceText read = ReadSourceFile(path.c_str(), std::min(MaxSourceSize, room));
    text.assign(read.Bytes(), read.Size());
  } catch (const TFailure& failure) {
    problems.push_back({path, "cannot be read (" + failure.Message +
                                  (size > room ? ", more than the language server's 1 GiB leaves room for" : "") + ")"});
    return {};
  } catch (const std::bad_alloc&) {
    problems.push_back({path, "cannot be read (out of memory)"});
    return {};
  }
  // Made before the entry, so that an entry is never left without its text.
  TRunFile source = MakeSource(UriFromPath(path), std::move(text));
  TCachedFile& entry = Cache_[path];
  entry.Time = time;
  entry.Size = size;
  entry.Source = std::move(source);
  // Counted after Source is set, since the cost is measured from it; Forget later subtracts the
  // same amount.
  CachedCost_ += CachedCostOf(entry);
  return entry.Source;
}

// The cost is taken out while the entry still exists to be measured. A path that is not cached
// changes nothing.
void TWorkspace::Forget(const std::string& path) {
  auto cached = Cache_.find(path);
  if (cached == Cache_.end()) return;
  CachedCost_ -= CachedCostOf(cached->second);
  Cache_.erase(cached);
}

// For the list common.j, Blizzard.j, a map script gets both, Blizzard.j gets common.j, and
// common.j gets none.
std::vector<TRunFile> TWorkspace::NativesFor(const TOpenDocument& document, const std::vector<std::string>& list,
                                             std::vector<TNativesProblem>& problems) {
  std::vector<TRunFile> natives;
  if (document.Kind == TScriptKind::Other) return natives;
  // A natives file itself is checked after the ones before it.
  std::size_t count = list.size();
  std::string documentName = Lower(std::filesystem::path(document.Path).filename().string());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The file name alone is enough, in any case, so a copy of a natives file in another folder is
    // not checked after the original that declares the same names.
    if (list[i] == document.Path ||
        (!documentName.empty() && Lower(std::filesystem::path(list[i]).filename().string()) == documentName)) {
      count = i;
      break;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    TRunFile source = FileText(list[i], problems);
    // A file that could not be read is left out, its problem already noted by FileText, and the
    // ones after it are still used.
    if (source.Text) natives.push_back(std::move(source));
  }
  return natives;
}
