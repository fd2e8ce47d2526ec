// The natives the language server's documents are checked after, kept
// checked between checks: a run of the checker is begun once, each natives
// file is checked into it with the names recorded, and the state after each
// is marked together with what was recorded so far. A document is then
// checked after the longest kept part that matches its natives (each file
// the same text under the same URI, the rules the same), the files after
// that part are checked and kept anew, and the run is rewound to the last
// mark once the document is done. So an edit of a script checks the script
// alone, while its natives stay as they were.
//
// A run has a checker of its own, and the server one run per natives set
// (map scripts, AI scripts), so that scripts of two kinds never undo each
// other's natives. Within a run the kept files are one list: a document
// whose natives part from it (a natives file checked after the ones before
// it) rewinds to the files they share and checks its own after them. A
// change of the rules begins the run again. A run is used by one thread at
// a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "check/Checker.h"
#include "documents/Rules.h"
#include "lsp/SymbolIndex.h"
#include "lsp/Workspace.h"

class TNativesRun {
 public:
  TNativesRun() = default;
  ~TNativesRun();
  TNativesRun(const TNativesRun&) = delete;
  TNativesRun& operator=(const TNativesRun&) = delete;

  // Checks `target` under `targetRules` after `natives` under `rules` (the
  // natives are kept for those rules: other rules begin the run again) and
  // answers what was recorded over the whole run (natives, then the target,
  // as one check of all of them in order would have recorded it). The
  // target's report goes to `report` while its diagnostics are alive. With
  // `keep` (the target is a natives file itself) the target stays checked,
  // as the last kept file, for the scripts checked after it. `last`: what
  // the last check of the same document recorded, whose storage is used
  // again. `literals`, when given, is told of the target's literals (the
  // checks of a map's script against the map's data). A failure that
  // escapes (memory exhaustion outside the checker's own handling) forgets
  // everything kept, so that the next check begins again.
  TSymbolIndex Check(std::span<const TRunFile> natives, const TRunFile& target, const TRuleSettings& rules,
                     const TRuleSettings& targetRules, bool keep, TSymbolIndex last,
                     const std::function<void(const TFileReport&)>& report, TLiteralObserver* literals = nullptr);

  // How many inputs were checked, and how many runs were begun.
  std::uint64_t CheckedInputCount() const { return Checker_.CheckedInputCount(); }
  std::uint64_t RunCount() const { return Runs_; }

 private:
  struct TStep {
    TRunFile File;            // its text stays alive while the checker's state refers to it
    TCheckMark Mark;          // the state right after it
    TRecordedState Recorded;  // the names recorded up to and with it
  };

  void Begin(const TRuleSettings& rules);
  void Forget();

  std::vector<TStep> Steps_;
  TCheckMark Start_;          // the state before the first file
  TRuleSettings Rules_;
  TSymbolMap Known_;          // the last recorder's map of symbols, for the next one's storage
  TChecker Checker_;
  std::uint64_t Runs_ = 0;
  bool Begun_ = false;
};
