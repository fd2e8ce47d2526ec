// The reports of one fragment of a project run (a natives file, or a script
// with the natives a map brings), checked for several targets, merged into
// one report: each file once, each diagnostic once with the targets that
// give it, each failure and each "checked in place of" note once with its
// targets.
//
// A file is the same file for two targets when its name (and its name
// inside a map) is; a diagnostic is the same when its line, column, rule,
// severity and message are, the k-th of its kind in one target's list being
// the k-th in the other's. The merged lists keep the first target's order,
// so that a file every target reports alike is reported exactly as one
// target alone would; what only later targets give is placed after what
// comes before it in its own list, past what only earlier targets give
// before it in the text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "report/RecordedReport.h"

// A set of targets: bit i for the run's target i.
using TTargetMask = std::uint64_t;
// The most targets a run has (one bit each).
inline constexpr unsigned MaxTargets = 64;

inline TTargetMask TargetBit(unsigned target) { return TTargetMask{1} << target; }
// The set of targets 0 to count - 1.
inline TTargetMask FirstTargets(std::size_t count) {
  return count >= MaxTargets ? ~TTargetMask{0} : TargetBit(static_cast<unsigned>(count)) - 1;
}

// One target's report of a fragment.
struct TTargetReport {
  unsigned Target = 0;
  const std::vector<TRecordedFile>* Files = nullptr;
};

struct TMergedDiagnostic {
  const TRecordedDiagnostic* Diagnostic = nullptr;
  TTargetMask Targets = 0;
};

struct TMergedFailure {
  const TRecordedFailure* Failure = nullptr;
  TTargetMask Targets = 0;
};

// A note that the file (a map's natives) is checked in place of a file of
// the target's natives.
struct TMergedReplacement {
  std::string_view Replaces;
  TTargetMask Targets = 0;
};

struct TMergedFile {
  std::string_view Name, InnerName;
  TTargetMask Everyone = 0;  // the run's targets
  TTargetMask Targets = 0;   // the targets that checked it
  // Each target's report of it, in the order of the targets.
  std::vector<std::pair<unsigned, const TRecordedFile*>> Sources;
  std::uint64_t Lines = 0;  // the line count of the first target that did not fail (else of the first)
  bool Failed = false;      // every target failed it
  std::vector<TMergedReplacement> Replacements;
  std::vector<TMergedDiagnostic> Diagnostics;
  std::vector<TMergedFailure> Failures;
  const TMapDescription* Map = nullptr;  // a map's script: what its war3map.w3i says
  std::string_view Note;                 // a map's script: the first target's note of map checks left undone
  std::uint64_t Warnings = 0;            // how many of the merged diagnostics are warnings

  // The problems its summary counts: its diagnostics that are errors, and
  // one for each failure.
  std::uint64_t Errors() const { return Diagnostics.size() - Warnings + Failures.size(); }
  // Whether a diagnostic, failure or note of these targets is one of every
  // target of the run (reported as without targets).
  bool AllTargets(TTargetMask targets) const { return targets == Everyone; }
  // What the summary lines count, as a file's report gives it.
  TFileReport Summary() const;
};

// The fragment's files, merged; the reports must outlive the result.
// `everyone`: the run's targets.
std::vector<TMergedFile> MergeReports(const std::vector<TTargetReport>& reports, TTargetMask everyone);

// The names of the targets of a set, in the run's order, separated by `separator`.
std::string TargetNames(const std::vector<std::string>& names, TTargetMask targets, std::string_view separator = ", ");
// What the line formats add to a line of only some of the run's targets:
// " [on NAME, NAME]" in English; empty for every target.
std::string TargetSuffix(const TLanguage& language, const std::vector<std::string>& names, const TMergedFile& file,
                         TTargetMask targets);
