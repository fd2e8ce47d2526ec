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
#pragma once

#include <string>
#include <vector>

#include "check/Check.h"
#include "main/ProjectScripts.h"
#include "report/Writers.h"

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
  // How to name the natives in the hint for a script that lacks them.
  bool ProjectNamesNatives = false;
  const TLanguage* Language = &English();  // of the report and the hint
};

// Checks the natives and the scripts and writes the report to `out`;
// answers the exit status (0, 1 or -1) as a run of the classic command line
// would for the same reports in the same order. A failure outside the files
// (the output cannot be written) propagates.
int RunProject(const TProjectRunSettings& settings, TOutput& out);
// The number of CPUs, for the default of --jobs.
unsigned CpuCount();
