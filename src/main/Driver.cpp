#include "main/Driver.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <new>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive/MapFiles.h"
#include "archive/MapInputs.h"
#include "documents/Documents.h"
#include "documents/Failure.h"
#include "documents/Output.h"
#include "lsp/LanguageServer.h"
#include "check/Checker.h"
#include "main/ErrorLines.h"
#include "main/FormatRun.h"
#include "main/Hints.h"
#include "main/Init.h"
#include "mapdata/MapChecks.h"
#include "main/Options.h"
#include "project/Paths.h"
#include "project/ProjectFile.h"
#include "project/NativesSearch.h"
#include "project/ProjectRules.h"
#include "main/ProjectRun.h"
#include "main/Wildcards.h"
#include "platform/Platform.h"
#include "documents/RuleDocs.h"
#include "report/Writers.h"

namespace {

// After a failure that ends the run, what was already printed still goes out
// if it can.
void TryFlush(TOutput* out) {
  if (!out) return;
  try {
    out->Flush();
  } catch (const TFailure&) {
  }
}

// --help and --version: their text on standard output.
int PrintAndExit(TOutput& out, const std::string& text, const TLanguage& language) {
  try {
    out.Write(text);
    out.Flush();
  } catch (const TFailure& failure) {
    if (!out.ReaderGone()) WriteErrorLine(failure.MessageIn(language));
    return -1;
  }
  return 0;
}

// A text in another language than English shows as garbage in a Windows
// console whose code page is not UTF-8 (936, GBK, is the usual one in
// China): one line says how to fix that, in words the console shows.
void HintAtConsoleCodePage(const TLanguage& language) {
  if (language.IsEnglish()) return;
  const unsigned codePage = ConsoleCodePage();
  if (codePage == 0 || codePage == Utf8CodePage) return;
  WriteConsoleHint("vorlane: " + FillText(language, txConsoleCodePage, {{"codepage", std::to_string(codePage)}}));
}

// The sink of the classic command line: the writer, with the hints that
// the reports call for (natives missing, a second map, strict errors).
class THintingSink : public TReportWatch {
 public:
  THintingSink(TCheckSink& writer, const TChecker& checker, THints& hints)
      : TReportWatch(writer, checker, hints.On()), Checker_(checker), Hints_(hints) {}
  void FinishFile(const TFileReport& file) override {
    TReportWatch::FinishFile(file);
    Reset();
  }
  void FinishRun(const TRunTotals& totals) override {
    TReportWatch::FinishRun(totals);
    Hints_.StrictOnly(StrictOnlyErrors(), false);
  }

 protected:
  void BeforeReport(const TFileReport& file) override {
    // Once natives came before a file, they come before every later one.
    if (SawUndeclared() && Hints_.Wants(THints::hNatives) && !NativesBefore_) {
      NativesBefore_ = Checker_.EarlierInputsDeclareNatives();
      if (!NativesBefore_) Hints_.NativesMissing(file.Name, false);
    }
    if (!Redeclared().empty()) Hints_.SeveralMaps(file.Name, Redeclared());
  }

 private:
  const TChecker& Checker_;
  THints& Hints_;
  bool NativesBefore_ = false;
};

// The project file of the folder a file lies in, or of the nearest folder
// above it; each folder looked at once.
class TProjectFinder {
 public:
  std::optional<std::filesystem::path> Of(const std::string& file) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(PathFromUtf8(file), error).parent_path();
    if (error) return std::nullopt;
    auto [known, added] = Found_.try_emplace(folder);
    if (added) known->second = FindProjectFile(folder);
    return known->second;
  }

 private:
  std::map<std::filesystem::path, std::optional<std::filesystem::path>> Found_;
};

// The hint for a file of the command line that lies in a project, whose
// settings the classic command line does not use (unless that project
// silences its hints).
void HintFileInProject(const std::vector<std::string>& files, THints& hints) {
  if (!hints.Wants(THints::hProject)) return;
  TProjectFinder finder;
  for (const std::string& file : files) {
    if (IsNativesFileName(file)) continue;
    const std::optional<std::filesystem::path> projectFile = finder.Of(file);
    if (!projectFile) continue;
    TProjectFile project;
    std::string ignored;
    if (ReadProjectFile(*projectFile, project, ignored) && project.Hints == false) return;
    hints.FileInProject(file, Utf8Of(*projectFile));
    return;
  }
}

// Checks the files with the writer of the chosen format; answers the exit
// status. The game's own files (natives by their names) are checked without
// the opt-in warnings.
int CheckFiles(const TOptions& options, TOutput& out, const TLanguage& language, THints& hints) {
  HintFileInProject(options.Files, hints);
  // Maps among the files stand for their scripts and natives.
  auto writer = NewReportWriter(options.Format, out, options.Rules, language);
  TExpandedInputs expanded = ExpandMapInputs(options.Files, writer->MapWatcher());
  const TRuleSettings nativesRules = NativesRuleSettings(options.Rules);
  for (TCheckInput& input : expanded.Inputs)
    if (!input.Rules && IsNativesFileName(input.InnerName.empty() ? input.Name : input.InnerName))
      input.Rules = &nativesRules;
  TMapCheckRun mapChecks;
  mapChecks.Attach(expanded, options.Rules);
  TChecker checker;
  checker.SuggestNames = FormatWritesFixes(options.Format);
  THintingSink hinting(*writer, checker, hints);
  return checker.CheckInputs(expanded.Inputs, hinting, options.Rules);
}

// Whether any file argument is a folder: the project mode. A map folder is
// a map, as an archive is.
bool NamesAFolder(const std::vector<std::string>& files) {
  for (const std::string& name : files) {
    std::error_code error;
    if (std::filesystem::is_directory(PathFromUtf8(name), error) && !IsMapFolderName(name)) return true;
  }
  return false;
}

// The project file the command line names, or the one found from the
// current folder; none is fine (the project is then the current folder,
// without natives). Answers false after showing why it cannot be read.
bool LoadProject(const TOptions& options, TProjectFile& project, const TLanguage& language) {
  std::optional<std::filesystem::path> path;
  if (!options.Config.empty())
    path = PathFromUtf8(options.Config);
  else
    path = FindProjectFile(std::filesystem::current_path());
  if (!path) {
    project = TProjectFile{};
    return true;
  }
  std::string error;
  if (ReadProjectFile(*path, project, error, language)) return true;
  WriteErrorLine(error);
  return false;
}

std::vector<std::string> NativesNames(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> names;
  const std::filesystem::path current = std::filesystem::current_path();
  for (const std::filesystem::path& path : paths) {
    std::filesystem::path shown = path.lexically_normal();
    if (shown.is_absolute()) {
      std::filesystem::path relative = shown.lexically_relative(current);
      if (!relative.empty()) shown = relative;
    }
    names.push_back(GenericUtf8Of(shown));
  }
  return names;
}

// The natives files' rules under `rules`: those without the opt-in
// warnings, and what the [per-file] entries that match each give it.
void SetNativesRules(const TProjectFile& project, const TRuleSettings& rules,
                     std::initializer_list<const std::vector<std::filesystem::path>*> lists, TRuleSettings& nativesRules,
                     std::map<std::string, TRuleSettings>& fileRules) {
  nativesRules = NativesRuleSettings(rules);
  const std::filesystem::path folder =
      std::filesystem::absolute(project.Folder.empty() ? std::filesystem::path(".") : project.Folder);
  for (const auto* list : lists)
    for (const std::filesystem::path& path : *list) {
      const std::string name = NativesNames({path}).front();
      if (fileRules.count(name)) continue;
      const std::string relative =
          GenericUtf8Of(std::filesystem::absolute(path).lexically_normal().lexically_relative(folder));
      fileRules.emplace(name, NativesFileRules(project, rules, relative));
    }
}

// A target's run: its natives (AI scripts' from the project's [natives]
// unless it names its own) and the project's rules with its profile and
// patch, the command line's options over them.
bool TargetRun(const TOptions& options, const TProjectFile& project, const TRuleSettings& projectRules,
               const TProjectTarget& target, const TProjectRunSettings& settings, TProjectRunTarget& run,
               std::string& error, const TLanguage& language) {
  run.Name = target.Name;
  run.Patch = target.Patch;
  run.MapNatives = NativesNames(target.MapNatives);
  run.AiNatives = target.HasAiNatives ? NativesNames(target.AiNatives) : settings.AiNatives;
  if (!TargetRules(project, projectRules, target, options.RuleOptions, run.Rules, error, language)) return false;
  if (!project.PerFile.empty())
    for (const TProjectScript& script : settings.Scripts)
      run.ScriptRules.push_back(ScriptRules(project, run.Rules, script.Relative, options.RuleOptions));
  SetNativesRules(project, run.Rules, {&target.MapNatives, target.HasAiNatives ? &target.AiNatives : &project.AiNatives},
                  run.NativesRules, run.NativesFileRules);
  return true;
}

// Checks a project; answers false when its file cannot be used, else sets
// the exit status. The language is --lang's, else the project file's: what
// is said about the file before it is read is in --lang's or English.
bool CheckProject(const TOptions& options, TOutput& out, int& status, const TLanguage*& language, THints& hints) {
  TProjectFile project;
  if (!LoadProject(options, project, *language)) return false;
  if (!options.Language && project.Language) language = project.Language;
  hints.UseLanguage(*language);
  HintAtConsoleCodePage(*language);
  TProjectRunSettings settings;
  settings.Language = language;
  std::string error;
  if (!ApplyProjectRules(project, project.Rules, settings.Rules, error, *language) ||
      !CheckPerFileRules(project, error, *language)) {
    WriteErrorLine(error);
    return false;
  }
  if (project.Hints == false) hints.Silence();
  if (project.Path.empty()) {
    // No project file: the natives are the files of their names below.
    const TFoundNatives found = FindNatives(std::filesystem::current_path());
    project.MapNatives = found.MapNatives();
    project.AiNatives = found.AiNatives();
    for (std::string& pattern : OtherNativesPatterns(found, std::filesystem::current_path()))
      project.Exclude.push_back(std::move(pattern));
    hints.NativesFound(found);
  }
  const TRuleSettings projectRules = settings.Rules;
  std::vector<const TProjectTarget*> targets;
  // The targets the command line picks (--target), or every one of the project's.
  if (!PickTargets(project, options.Targets, targets, error, *language)) {
    WriteErrorLine(error);
    return false;
  }
  ApplyRuleOptions(options.RuleOptions, settings.Rules);
  settings.Format = options.Format;
  settings.Jobs = options.Jobs ? options.Jobs : CpuCount();
  settings.MapNatives = NativesNames(project.MapNatives);
  settings.AiNatives = NativesNames(project.AiNatives);
  settings.ProjectNamesNatives = project.HasNatives;
  SetNativesRules(project, settings.Rules, {&project.MapNatives, &project.AiNatives}, settings.NativesRules,
                  settings.NativesFileRules);
  settings.Scripts = CollectScripts(project, options.Files);
  if (!project.PerFile.empty())
    for (const TProjectScript& script : settings.Scripts)
      settings.ScriptRules.push_back(ScriptRules(project, settings.Rules, script.Relative, options.RuleOptions));
  for (const TProjectTarget* target : targets) {
    settings.Targets.emplace_back();
    if (!TargetRun(options, project, projectRules, *target, settings, settings.Targets.back(), error, *language)) {
      WriteErrorLine(error);
      return false;
    }
  }
  settings.HasProjectFile = !project.Path.empty();
  settings.Hints = hints.On();
  status = RunProject(settings, out, hints);
  return true;
}

// Whether the command line asks for the project mode: "check", a folder
// among the files, or no files and a project file (named, or found here or
// above). Without any of these the command line is the classic one.
bool WantsProject(const TOptions& options) {
  if (options.Check || !options.Config.empty()) return true;
  if (options.Files.empty()) return FindProjectFile(std::filesystem::current_path()).has_value();
  return NamesAFolder(options.Files);
}

}  // namespace

int RunChecker(int argc, const char* const* argv) {
#ifdef SIGPIPE
  // A closed pipe is an output error like any other, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  int status = 0;
  std::unique_ptr<TOutput> out;
  // The language of everything written for a person (--lang, or a project's
  // lang); never the environment's locale, so that a command line gives the
  // same bytes on every machine.
  const TLanguage* language = &English();
  try {
    out = std::make_unique<TOutput>(stdout);
    TOptions options = ParseOptions(argc, argv);
    options.Files = ExpandWildcards(options.Files);
    if (options.Language) language = options.Language;
    SetGithubErrorLines(options.Format == TOutputFormat::Github);
    if (!options.Error.empty()) {
      WriteErrorLine(options.Error);
      return -1;
    }
    if (options.Help) return PrintAndExit(*out, HelpText(*language), *language);
    if (options.Version) return PrintAndExit(*out, VersionText(), *language);
    if (options.ListRules) return PrintAndExit(*out, RulesText(*language), *language);
    if (!options.Explain.empty()) return PrintAndExit(*out, ExplainText(options.Explain, *language), *language);
    if (options.Lsp) {
      if (!options.Files.empty()) {
        WriteErrorLine(language->Text(txLspTakesNoFiles));
        return -1;
      }
      return RunLanguageServer();
    }
    THints hints;
    hints.UseLanguage(*language);
    if (options.NoHints) hints.Silence();
    if (options.Init) {
      if (!options.Files.empty()) {
        WriteErrorLine(language->Text(txInitTakesNoFiles));
        return -1;
      }
      HintAtConsoleCodePage(*language);
      return RunInit(*out, *language);
    }
    if (options.FormatCommand) {
      status = RunFormat(options, *out, *language);
    } else if (WantsProject(options)) {
      if (!CheckProject(options, *out, status, language, hints)) return -1;
    } else if (!options.Targets.empty()) {
      WriteErrorLine(language->Text(txTargetWithoutProject));
      return -1;
    } else {
      HintAtConsoleCodePage(*language);
      status = CheckFiles(options, *out, *language, hints);
    }
  } catch (const TFailure& failure) {
    status = -1;
    // A reader that went away (`vorlane ... | head`) reads nothing more: the
    // exit status alone says the report was not finished.
    if (out && out->ReaderGone()) return status;
    TryFlush(out.get());
    ShowFailure(ErrorLineText(failure.Kind).c_str(), ErrorLineText(failure.MessageIn(*language)).c_str());
  } catch (const std::bad_alloc&) {
    status = -1;
    TryFlush(out.get());
    // The texts are whole literals: their data ends with a zero byte.
    ShowFailure("EOutOfMemory", language->Text(txOutOfMemory).data());
  }
  return status;
}
