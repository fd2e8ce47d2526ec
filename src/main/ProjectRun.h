// The project mode: every script of a project checked after the natives of
// its kind and without seeing the other scripts, in one run with one report.
//
// The natives are checked once and the run's state marked; each script is
// then checked from the mark and the state rewound to it. The report lists
// the natives files first (each once, in the order the project gives them),
// then the scripts in the sorted order of their names, whatever order they
// were checked in: each file's report is written apart (a fragment) and the
// fragments are joined in that order, so the bytes are the same for any
// number of jobs. With more than one job, the scripts are checked on that
// many threads, each with a checker of its own that checks the natives of
// the scripts it is handed (once per kind it meets) and hands the scripts'
// fragments back to be joined.
//
// A project with targets is checked once per target, each with its own
// natives and rules: every natives file and every script is checked for
// each target that has it, and the targets' reports of each are merged
// (report/MergedReport.h) into the fragment that is joined. On threads,
// the unit of work is one script for one target, each thread keeping a
// checker per target it meets, so the targets' checks of one script run in
// parallel too; the thread that completes a script's reports merges them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "check/Check.h"
#include "main/Hints.h"
#include "main/ProjectScripts.h"
#include "project/GamePatch.h"
#include "report/Writers.h"

// A target of the run (a project's [targets.NAME]): its natives and its
// rules, for the natives and for each script.
struct TProjectRunTarget {
  std::string Name;
  TGamePatch Patch;
  std::vector<std::string> MapNatives, AiNatives;
  TRuleSettings Rules;
  std::vector<TRuleSettings> ScriptRules;  // as TProjectRunSettings's
  TRuleSettings NativesRules;              // as TProjectRunSettings's
  std::map<std::string, TRuleSettings> NativesFileRules;
};

struct TProjectRunSettings {
  TOutputFormat Format = TOutputFormat::Text;
  unsigned Jobs = 1;
  // Natives files of map scripts and of AI scripts, in order, as reported.
  std::vector<std::string> MapNatives, AiNatives;
  std::vector<TProjectScript> Scripts;
  // The run's rules (for the natives and the writers), and each script's
  // (same order as Scripts; empty: the run's for every script).
  TRuleSettings Rules;
  std::vector<TRuleSettings> ScriptRules;
  // How to name the natives in the hint for a script that lacks them, and
  // how to name the game profile in the hint about strict errors.
  bool ProjectNamesNatives = false;
  bool HasProjectFile = false;
  bool Hints = true;  // whether the reports are looked at for hints
  // The rules of the natives files (the game's own files are not linted):
  // those of a file named in NativesFileRules (by its name as reported),
  // else NativesRules; a map's own natives take NativesRules too.
  TRuleSettings NativesRules;
  std::map<std::string, TRuleSettings> NativesFileRules;
  // The targets to check the project for, in order (at most MaxTargets);
  // none: the natives and rules above, once.
  std::vector<TProjectRunTarget> Targets;
  const TLanguage* Language = &English();  // of the report and the hint
};

// Checks the natives and the scripts and writes the report to `out`;
// answers the exit status (0, 1 or -1) as a run of the classic command line
// would for the same reports in the same order (with targets: the worst of
// the targets' statuses, a failure worse than errors). The hints go to
// `hints`: a script's natives hint before its report, the strict errors'
// after the run's. A failure outside the files (the output cannot be
// written) propagates.
int RunProject(const TProjectRunSettings& settings, TOutput& out, THints& hints);
// The number of CPUs, for the default of --jobs.
unsigned CpuCount();
