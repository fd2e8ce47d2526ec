#include "main/ProjectRun.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "archive/MapInputs.h"
#include "check/Checker.h"
#include "documents/Documents.h"
#include "documents/Failure.h"
#include "documents/Output.h"
#include "main/MapTooNew.h"
#include "main/Hints.h"
#include "project/NativesSearch.h"
#include "mapdata/MapChecks.h"
#include "platform/Platform.h"
#include "report/MergedReport.h"
#include "report/RecordedReport.h"

namespace {

enum { MapKind = 0, AiKind = 1 };

int KindIndex(TProjectKind kind) { return kind == TProjectKind::Ai ? AiKind : MapKind; }

// What a target's reports of a fragment add to its totals and exit status.
struct TTargetTally {
  bool Present = false;  // the target checked the fragment
  TRunTotals Totals;
  int Event = 0;
};

// One file's report, written apart, with what the run's totals and exit
// status take from it.
struct TFragment {
  std::uint64_t Files = 0;  // a map's natives and its script are one fragment
  std::uint64_t Lines = 0;
  std::uint64_t Errors = 0;
  std::uint64_t Warnings = 0;
  int Event = 0;           // -1: a failure, 1: diagnostics, 0: neither (the exit status the file leaves)
  bool NativesHint = false;  // undeclared names in a script checked without natives
  std::uint64_t StrictOnly = 0;  // errors only the strict profile reports
  TFragmentInfo Info;
  std::string Bytes;
  // A target's check: the reports, recorded to be merged.
  std::vector<TRecordedFile> Recorded;
  // A merged fragment of a run with targets: each target's part, by target.
  std::vector<TTargetTally> Targets;
};

// A sink that writes nothing: for natives checked again in another process,
// whose report the run already has.
class TSilentSink : public TCheckSink {
 public:
  void ReportFile(const TFileReport&) override {}
  void FinishFile(const TFileReport&) override {}
  void FinishRun(const TRunTotals&) override {}
};

// A writer of fragments: the format's writer, writing into memory, or one
// that records a target's reports to be merged.
class TFragmentWriter {
 public:
  TFragmentWriter(TOutputFormat format, const TRuleSettings& rules, const TLanguage& language)
      : Out_(Bytes_), Writer_(NewReportWriter(format, Out_, rules, language)) {}
  struct TRecording {};
  TFragmentWriter(TOutputFormat format, const TLanguage& language, TRecording) : Out_(Bytes_) {
    auto recorder = std::make_unique<TRecordingWriter>(Out_, format == TOutputFormat::Sarif, language);
    Recorder_ = recorder.get();
    Writer_ = std::move(recorder);
  }
  TReportWriter& Writer() { return *Writer_; }
  // What was written since the last call, taken.
  std::string Take() {
    std::string bytes;
    bytes.swap(Bytes_);
    return bytes;
  }
  // What was recorded since the last call, taken (nothing when writing).
  std::vector<TRecordedFile> TakeRecorded() { return Recorder_ ? Recorder_->TakeFiles() : std::vector<TRecordedFile>{}; }

 private:
  std::string Bytes_;
  TOutput Out_;
  std::unique_ptr<TReportWriter> Writer_;
  TRecordingWriter* Recorder_ = nullptr;
};

// Checks inputs one after the other from the state the checker's run is in
// and takes their reports as one fragment. Their declarations stay until the
// caller rewinds.
TFragment CheckToFragment(TChecker& checker, const std::vector<TCheckInput>& inputs, TFragmentWriter& writer,
                          const TRuleSettings& rules, bool hints) {
  checker.ExitCode = 0;
  TReportWatch watch(writer.Writer(), checker, hints);
  writer.Writer().BeginFragment();
  writer.Take();
  writer.TakeRecorded();
  TFragment fragment;
  for (const TCheckInput& input : inputs) {
    TFileReport report = checker.CheckNextInput(input, watch, rules);
    watch.FinishFile(report);
    ++fragment.Files;
    fragment.Lines += report.Lines;
    fragment.Errors += report.Errors();
    fragment.Warnings += report.Warnings;
  }
  fragment.Bytes = writer.Take();
  fragment.Recorded = writer.TakeRecorded();
  fragment.Event = checker.ExitCode;
  fragment.NativesHint = watch.SawUndeclared();
  fragment.StrictOnly = watch.StrictOnlyErrors();
  fragment.Info = writer.Writer().EndFragment();
  return fragment;
}

// The rules the natives files are checked under (the game's own files are
// not linted): a file's own, else the default.
struct TNativesRules {
  const TRuleSettings* Default;
  const std::map<std::string, TRuleSettings>* Files;
  const TRuleSettings& Of(const std::string& name) const {
    auto found = Files->find(name);
    return found == Files->end() ? *Default : found->second;
  }
};

// The natives of the two kinds of script: the files both lists start with
// are checked once for both, then each kind's own. The state of one kind at
// a time is kept: entering the other kind goes back to the common files and
// checks the other kind's own (silently: their report is in the run already).
// A map that carries natives of its own needs the state after only the
// first files of its kind's list (the ones before the first it replaces):
// the run goes back as far as that, and the kind's state is built again for
// the next script.
//
// A state is kept as a mark only where files were checked to reach it:
// after the common files when there are some (the base), after the kind's
// own when it has some. Each mark holds a copy of the name table, which is
// memory (and, under a limit of the address space, room) that the classic
// command line does not take; the state before any file is reached by
// beginning the run anew, which costs no copy.
class TNativesState {
 public:
  TNativesState(const std::vector<std::string>& map, const std::vector<std::string>& ai, const TNativesRules& rules,
                TChecker& checker, bool hints)
      : Checker_(checker), Rules_(rules), Hints_(hints) {
    std::size_t common = 0;
    while (common < map.size() && common < ai.size() && map[common] == ai[common]) ++common;
    Common_.assign(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(common));
    Own_[MapKind].assign(map.begin() + static_cast<std::ptrdiff_t>(common), map.end());
    Own_[AiKind].assign(ai.begin() + static_cast<std::ptrdiff_t>(common), ai.end());
    Lists_[MapKind] = map;
    Lists_[AiKind] = ai;
  }

  // The run's first pass, in the parent: every natives file checked and
  // reported once, in order (common, then map's, then AI's), each report
  // handed to `report` with its place in the run.
  void CheckAll(TFragmentWriter& writer, const std::function<void(std::size_t, TFragment)>& report) {
    Checker_.BeginCheckRun();
    std::size_t index = 0;
    std::vector<std::string> reported;
    auto check = [&](const std::string& name) {
      TFragment fragment = CheckToFragment(Checker_, {TCheckInput{name, nullptr}}, writer, Rules_.Of(name), Hints_);
      fragment.NativesHint = false;
      if (std::find(reported.begin(), reported.end(), name) != reported.end()) return;
      reported.push_back(name);
      report(index++, std::move(fragment));
    };
    for (const std::string& name : Common_) check(name);
    MarkBase();
    for (int kind : {MapKind, AiKind}) {
      // A kind without natives of its own has nothing to report, and its
      // state is the base, entered when a script of it comes: the run stays
      // in the other kind's state rather than check that kind's natives again.
      if (Own_[kind].empty() && Current_ != -1) continue;
      if (Current_ != -1) EnterBase();
      for (const std::string& name : Own_[kind]) check(name);
      EnterMarked(kind);
    }
  }

  // The files CheckAll reports, in its order.
  std::vector<std::string> ReportNames() const {
    std::vector<std::string> names;
    for (const auto* list : {&Common_, &Own_[MapKind], &Own_[AiKind]})
      for (const std::string& name : *list)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    return names;
  }

  // The kind's natives files, in checking order.
  const std::vector<std::string>& List(int kind) const { return Lists_[kind]; }

  // Puts the run in the state of the kind's natives.
  void Enter(int kind) {
    if (kind == Current_) {
      if (KindMarked_)
        Checker_.RewindCheckState(Kind_);
      else
        EnterBase();
      return;
    }
    EnterBase();
    CheckSilently(Own_[kind], Own_[kind].size());
    EnterMarked(kind);
  }

  // Puts the run in the state after the first `count` natives files of the
  // kind; the kind's state is given up unless that is all of them.
  void EnterFirst(int kind, std::size_t count) {
    if (count >= Lists_[kind].size()) return Enter(kind);
    LeaveKind();
    if (count < Common_.size()) {
      // Before the end of the common files: the run begins anew.
      Base_ = TCheckMark();
      BaseValid_ = false;
      Checker_.BeginCheckRun();
      CheckSilently(Common_, count);
      return;
    }
    EnterBase();
    CheckSilently(Own_[kind], count - Common_.size());
  }

  int Current() const { return Current_; }
  bool HasNatives() const { return HasNatives_; }
  TChecker& Checker() { return Checker_; }
  const TNativesRules& Rules() const { return Rules_; }
  bool Hints() const { return Hints_; }

 private:
  void EnterMarked(int kind) {
    // The old mark's copy goes before the new one is taken.
    Kind_ = TCheckMark();
    KindMarked_ = !Own_[kind].empty();
    if (KindMarked_) Kind_ = Checker_.MarkCheckState();
    Current_ = kind;
    HasNatives_ = Checker_.CheckedInputsDeclareNatives();
  }

  void LeaveKind() {
    Current_ = -1;
    Kind_ = TCheckMark();
    KindMarked_ = false;
  }

  void MarkBase() {
    Base_ = TCheckMark();
    if (!Common_.empty()) Base_ = Checker_.MarkCheckState();
    BaseValid_ = true;
  }

  // Puts the run in the state after the common files, checking them again
  // when a map's own natives took their place. The kind's mark, if any, is
  // no use after it.
  void EnterBase() {
    if (BaseValid_ && !Common_.empty()) {
      Checker_.RewindCheckState(Base_);
      return;
    }
    Checker_.BeginCheckRun();
    if (BaseValid_) return;  // no common files: the base is the run's start
    CheckSilently(Common_, Common_.size());
    MarkBase();
  }

  // Checks the first `count` files again, their report already in the run.
  void CheckSilently(const std::vector<std::string>& names, std::size_t count) {
    TSilentSink silent;
    for (std::size_t i = 0; i < count; ++i)
      silent.FinishFile(Checker_.CheckNextInput({names[i], nullptr}, silent, Rules_.Of(names[i])));
  }

  TChecker& Checker_;
  TNativesRules Rules_;
  bool Hints_;
  std::vector<std::string> Common_;
  std::vector<std::string> Own_[2];
  std::vector<std::string> Lists_[2];
  TCheckMark Base_;
  bool BaseValid_ = false;
  TCheckMark Kind_;
  bool KindMarked_ = false;
  int Current_ = -1;
  bool HasNatives_ = false;
};

// The text of what is reported without being read: its failure.
class TFailingSource final : public TInputSource {
 public:
  TFailingSource(std::string kind, std::string message) : Kind_(std::move(kind)), Message_(std::move(message)) {}
  std::string Text() const override { Fail(Kind_, Message_); }

 private:
  std::string Kind_;
  std::string Message_;
};

// What a script is checked as: a file, or a map's script, and before it, for
// a map that carries natives of its own, the natives checked for it: the
// map's in place of the files of the same name in its kind's list (with the
// note that says so) or just before its script, and the list's files after
// the first one replaced, checked again. The inputs are those the classic
// command line checks for `natives... map`, less the list's files before the
// first one replaced, which the run has checked already.
struct TScriptInputs {
  TExpandedInputs Expanded;
  std::size_t NativesKept = SIZE_MAX;  // SIZE_MAX: every natives file of the kind, as for any script
};

TScriptInputs ScriptInputs(const std::string& name, const std::vector<std::string>& natives, TMapWatcher* watcher) {
  TScriptInputs script;
  script.Expanded = ExpandMapInputs({name}, watcher);
  if (script.Expanded.Inputs.size() == 1) return script;  // no natives of its own
  std::vector<std::string> files = natives;
  files.push_back(name);
  script.Expanded = ExpandMapInputs(files, watcher);
  std::vector<TCheckInput>& inputs = script.Expanded.Inputs;
  std::size_t kept = 0;
  while (kept < natives.size() && !inputs[kept].Source && inputs[kept].Name == natives[kept]) ++kept;
  inputs.erase(inputs.begin(), inputs.begin() + static_cast<std::ptrdiff_t>(kept));
  script.NativesKept = kept;
  return script;
}

// Joins the fragments in the order of their places, each as soon as the ones
// before it are in; keeps the run's totals and exit status.
class TFragmentJoiner {
 public:
  TFragmentJoiner(TReportWriter& writer, const TProjectRunSettings& settings, std::size_t nativesCount, THints& hints)
      : Writer_(writer), Settings_(settings), NativesCount_(nativesCount), Hints_(hints),
        Targets_(settings.Targets.size()), TargetStatus_(settings.Targets.size()) {}

  void Add(std::size_t index, TFragment fragment) {
    Pending_.emplace(index, std::move(fragment));
    for (auto it = Pending_.find(Next_); it != Pending_.end(); it = Pending_.find(Next_)) {
      Emit(it->second);
      Pending_.erase(it);
      ++Next_;
    }
  }

  bool Has(std::size_t index) const { return index < Next_ || Pending_.count(index); }

  // With targets, the worst target's status: a failure, else errors.
  int Finish() {
    if (Targets_.empty()) {
      Writer_.FinishRun(Totals_);
      Hints_.StrictOnly(StrictOnly_, Settings_.HasProjectFile);
      return Status_;
    }
    Writer_.FinishMergedRun(Totals_, Targets_);
    int status = 0;
    for (int target : TargetStatus_)
      if (target == -1 || (target == 1 && status == 0)) status = target;
    return status;
  }

 private:
  void Emit(const TFragment& fragment) {
    // The natives hint comes before the report of the script it is about.
    if (fragment.NativesHint && Next_ >= NativesCount_)
      Hints_.NativesMissing(Settings_.Scripts[Next_ - NativesCount_].Name, true);
    Writer_.JoinFragment(fragment.Bytes, fragment.Info);
    StrictOnly_ += fragment.StrictOnly;
    Totals_.Files += fragment.Files;
    Totals_.Errors += fragment.Errors;
    Totals_.Warnings += fragment.Warnings;
    Totals_.Lines += fragment.Lines;
    if (fragment.Event) Status_ = fragment.Event;
    for (std::size_t target = 0; target < fragment.Targets.size(); ++target) {
      const TTargetTally& tally = fragment.Targets[target];
      if (!tally.Present) continue;
      TRunTotals& totals = Targets_[target];
      totals.Files += tally.Totals.Files;
      totals.Errors += tally.Totals.Errors;
      totals.Warnings += tally.Totals.Warnings;
      totals.Lines += tally.Totals.Lines;
      if (tally.Event) TargetStatus_[target] = tally.Event;
    }
  }

  TReportWriter& Writer_;
  const TProjectRunSettings& Settings_;
  std::size_t NativesCount_;
  THints& Hints_;
  std::uint64_t StrictOnly_ = 0;  // without targets: with them each target has its own profile
  std::map<std::size_t, TFragment> Pending_;
  std::size_t Next_ = 0;
  TRunTotals Totals_;
  int Status_ = 0;
  std::vector<TRunTotals> Targets_;
  std::vector<int> TargetStatus_;
};

// The order scripts are taken in: by kind, the kind the run is in first, so
// that a process changes kind at most once; by name within a kind.
std::vector<std::size_t> WorkOrder(const TProjectRunSettings& settings, int firstKind) {
  std::vector<std::size_t> order;
  for (int kind : {firstKind, 1 - firstKind})
    for (std::size_t i = 0; i < settings.Scripts.size(); ++i)
      if (KindIndex(settings.Scripts[i].Kind) == kind) order.push_back(i);
  return order;
}

// Checks one script from its kind's natives, under `rules` (the natives') and
// `scriptRules` (each script's, or none: `rules` for every script).
TFragment CheckScript(const TProjectRunSettings& settings, std::size_t script, TNativesState& natives,
                      TFragmentWriter& writer, const TRuleSettings& rules, const std::vector<TRuleSettings>& scriptRules) {
  const TProjectScript& entry = settings.Scripts[script];
  const int kind = KindIndex(entry.Kind);
  if (!entry.FailureKind.empty()) {
    // Reported without being read.
    natives.Enter(kind);
    const TFailingSource source(entry.FailureKind, entry.FailureMessage);
    TCheckInput input{entry.Name};
    input.Source = &source;
    TFragment fragment = CheckToFragment(natives.Checker(), std::vector<TCheckInput>{input}, writer, rules, natives.Hints());
    fragment.NativesHint = false;
    return fragment;
  }
  TScriptInputs inputs = ScriptInputs(entry.Name, natives.List(kind), writer.Writer().MapWatcher());
  if (inputs.NativesKept == SIZE_MAX)
    natives.Enter(kind);
  else
    natives.EnterFirst(kind, inputs.NativesKept);
  if (!scriptRules.empty()) inputs.Expanded.Inputs.back().Rules = &scriptRules[script];
  // A map's own natives, and the list's files checked again after them.
  for (std::size_t i = 0; i + 1 < inputs.Expanded.Inputs.size(); ++i) {
    TCheckInput& input = inputs.Expanded.Inputs[i];
    input.Rules = input.InnerName.empty() ? &natives.Rules().Of(input.Name) : natives.Rules().Default;
  }
  TMapCheckRun mapChecks;
  if (!inputs.Expanded.MapScripts.empty()) mapChecks.Attach(inputs.Expanded.Inputs.back(), rules);
  TFragment fragment = CheckToFragment(natives.Checker(), inputs.Expanded.Inputs, writer, rules, natives.Hints());
  if (fragment.NativesHint)
    fragment.NativesHint =
        inputs.NativesKept == SIZE_MAX ? !natives.HasNatives() : !natives.Checker().CheckedInputsDeclareNatives();
  return fragment;
}

// Checks the scripts that `next` hands out, each from its kind's natives,
// and hands each report to `done` with its script's number.
void CheckScripts(const TProjectRunSettings& settings, TNativesState& natives, TFragmentWriter& writer,
                  const std::function<std::optional<std::size_t>()>& next,
                  const std::function<void(std::size_t, TFragment)>& done) {
  while (std::optional<std::size_t> script = next())
    done(*script, CheckScript(settings, *script, natives, writer, settings.Rules, settings.ScriptRules));
}

// The fragments the threads have checked, waiting to be joined, and the
// next script to hand out.
class TWorkQueue {
 public:
  TWorkQueue(const std::vector<std::size_t>& order, unsigned workers) : Order_(order), Running_(workers) {}

  // The next script, or none when every one is handed out or the run stopped.
  std::optional<std::size_t> Next() {
    if (Stopped_) return std::nullopt;
    const std::size_t at = Next_.fetch_add(1);
    if (at >= Order_.size()) return std::nullopt;
    return Order_[at];
  }
  void Done(std::size_t script, TFragment fragment) {
    std::lock_guard<std::mutex> lock(Lock_);
    Ready_.emplace(script, std::move(fragment));
    Changed_.notify_one();
  }
  // A thread is done (whatever it did not report is checked by the caller).
  void Finished() {
    std::lock_guard<std::mutex> lock(Lock_);
    --Running_;
    Changed_.notify_one();
  }
  // Hands each fragment to `join` as it comes, until every thread finished.
  void JoinAll(const std::function<void(std::size_t, TFragment)>& join) {
    std::unique_lock<std::mutex> lock(Lock_);
    for (;;) {
      while (!Ready_.empty()) {
        auto first = Ready_.begin();
        const std::size_t script = first->first;
        TFragment fragment = std::move(first->second);
        Ready_.erase(first);
        lock.unlock();
        join(script, std::move(fragment));
        lock.lock();
      }
      if (!Running_) return;
      Changed_.wait(lock);
    }
  }
  // No more scripts are handed out (the report cannot be written).
  void Stop() { Stopped_ = true; }

 private:
  const std::vector<std::size_t>& Order_;
  std::atomic<std::size_t> Next_{0};
  std::atomic<bool> Stopped_{false};
  std::mutex Lock_;
  std::condition_variable Changed_;
  std::map<std::size_t, TFragment> Ready_;
  unsigned Running_;
};

// Each thread's checker holds the natives of its scripts (tens of MiB with
// the game's): more threads than this cost memory and gain no time.
constexpr std::size_t MaxThreads = 64;

// Runs `work` on `jobs` threads, each handed out the items of `order` by
// the queue it is given, and joins the fragments they hand back, each at
// its script's place after the natives. What a thread did not report
// (none started, or one ended early) is the caller's to check after.
void CheckOnThreads(const std::vector<std::size_t>& order, unsigned jobs, TFragmentJoiner& joiner,
                    std::size_t nativesCount, const std::function<void(TWorkQueue&)>& work) {
  TWorkQueue queue(order, jobs);
  TThreadGroup threads;
  const unsigned started = threads.Start(jobs, ParserStackSize, [&](unsigned) {
    try {
      work(queue);
    } catch (...) {
      // What this thread did not report is checked by the caller.
    }
    queue.Finished();
  });
  for (unsigned i = started; i < jobs; ++i) queue.Finished();
  try {
    queue.JoinAll([&](std::size_t script, TFragment fragment) { joiner.Add(nativesCount + script, std::move(fragment)); });
  } catch (...) {
    queue.Stop();
    threads.Join();
    throw;
  }
  threads.Join();
}

// --- targets ----------------------------------------------------------------
// Each natives file and each script is checked once per target that has it,
// each target's reports recorded (a part), and a fragment's parts merged
// into the fragment that is joined, once every target's part is in.

static_assert(MaxProjectTargets <= MaxTargets, "a target mask holds every target of a project");

// One target's check of a fragment.
struct TTargetPart {
  std::vector<TRecordedFile> Files;
  int Event = 0;
  bool NativesHint = false;
};

// A target's checker, its natives and its recorder, on one thread.
struct TTargetChecker {
  TTargetChecker(const TProjectRunTarget& target, TOutputFormat format, const TLanguage& language, bool hints)
      : Natives(target.MapNatives, target.AiNatives, {&target.NativesRules, &target.NativesFileRules}, Checker, hints),
        Recorder(format, language, TFragmentWriter::TRecording{}) {
    Checker.SuggestNames = FormatWritesFixes(format);
  }
  TChecker Checker;
  TNativesState Natives;
  TFragmentWriter Recorder;
};

TTargetPart PartOf(TFragment fragment) {
  return {std::move(fragment.Recorded), fragment.Event, fragment.NativesHint};
}

// A script checked for a target; a map too new for the target's patch says
// so in its script's report.
TTargetPart CheckTargetScript(const TProjectRunSettings& settings, std::size_t script, unsigned target,
                              TTargetChecker& checker) {
  const TProjectRunTarget& run = settings.Targets[target];
  TTargetPart part =
      PartOf(CheckScript(settings, script, checker.Natives, checker.Recorder, run.Rules, run.ScriptRules));
  const TRuleSettings& rules = run.ScriptRules.empty() ? run.Rules : run.ScriptRules[script];
  for (TRecordedFile& file : part.Files) {
    const std::uint64_t errors = file.Errors();
    CheckMapPatch(file, run.Patch, rules, *settings.Language);
    if (file.Errors() > errors) part.Event = 1;
  }
  return part;
}

// The fragment the targets' parts make, written by `writer` (the parts by
// target; a target without one did not check it).
TFragment MergeParts(const std::vector<std::optional<TTargetPart>>& parts, TFragmentWriter& writer) {
  std::vector<TTargetReport> reports;
  TFragment fragment;
  fragment.Targets.resize(parts.size());
  for (unsigned target = 0; target < parts.size(); ++target) {
    if (!parts[target]) continue;
    const TTargetPart& part = *parts[target];
    reports.push_back({target, &part.Files});
    TTargetTally& tally = fragment.Targets[target];
    tally.Present = true;
    tally.Event = part.Event;
    for (const TRecordedFile& file : part.Files) {
      ++tally.Totals.Files;
      tally.Totals.Lines += file.Lines;
      tally.Totals.Errors += file.Errors();
      tally.Totals.Warnings += file.Warnings;
    }
    fragment.NativesHint = fragment.NativesHint || part.NativesHint;
  }
  writer.Writer().BeginFragment();
  writer.Take();
  for (const TMergedFile& file : MergeReports(reports, FirstTargets(parts.size()))) {
    writer.Writer().WriteMergedFile(file);
    ++fragment.Files;
    fragment.Lines += file.Lines;
    fragment.Errors += file.Errors();
    fragment.Warnings += file.Warnings;
  }
  fragment.Bytes = writer.Take();
  fragment.Info = writer.Writer().EndFragment();
  return fragment;
}

// The parts of the scripts checked so far, until each script's are all in.
class TTargetParts {
 public:
  TTargetParts(std::size_t scripts, unsigned targets) : Done_(scripts), Targets_(targets) {}

  // Keeps a part; answers the script's parts when this one completes them.
  std::optional<std::vector<std::optional<TTargetPart>>> Add(std::size_t script, unsigned target, TTargetPart part) {
    std::lock_guard<std::mutex> lock(Lock_);
    std::vector<std::optional<TTargetPart>>& parts = Waiting_[script];
    parts.resize(Targets_);
    parts[target] = std::move(part);
    Done_[script] |= TargetBit(target);
    if (Done_[script] != FirstTargets(Targets_)) return std::nullopt;
    std::vector<std::optional<TTargetPart>> complete = std::move(parts);
    Waiting_.erase(script);
    return complete;
  }
  // The script's parts are lost (their merge failed): all to be checked again.
  void Forget(std::size_t script) {
    std::lock_guard<std::mutex> lock(Lock_);
    Waiting_.erase(script);
    Done_[script] = 0;
  }
  bool Has(std::size_t script, unsigned target) {
    std::lock_guard<std::mutex> lock(Lock_);
    return Done_[script] & TargetBit(target);
  }

 private:
  std::mutex Lock_;
  std::vector<TTargetMask> Done_;
  std::map<std::size_t, std::vector<std::optional<TTargetPart>>> Waiting_;
  unsigned Targets_;
};

int RunTargets(const TProjectRunSettings& settings, TOutput& out, THints& hints) {
  const auto targets = static_cast<unsigned>(settings.Targets.size());
  std::vector<std::string> names;
  std::vector<TRuleSettings> rules;
  for (const TProjectRunTarget& target : settings.Targets) {
    names.push_back(target.Name);
    rules.push_back(target.Rules);
  }
  // The writers of merged fragments, here and on each thread, list the
  // targets' rules as the run's writer does.
  auto mergedWriter = [&] {
    auto writer = std::make_unique<TFragmentWriter>(settings.Format, settings.Rules, *settings.Language);
    writer->Writer().UseTargets(names, rules);
    return writer;
  };
  std::unique_ptr<TReportWriter> writer = NewReportWriter(settings.Format, out, settings.Rules, *settings.Language);
  writer->UseTargets(names, rules);
  std::unique_ptr<TFragmentWriter> fragments = mergedWriter();
  std::vector<std::unique_ptr<TTargetChecker>> checkers;
  for (const TProjectRunTarget& target : settings.Targets)
    checkers.push_back(std::make_unique<TTargetChecker>(target, settings.Format, *settings.Language, settings.Hints));

  // The natives: every target's, each file once, in the order the targets give them.
  std::vector<std::string> nativesNames;
  for (const auto& checker : checkers)
    for (const std::string& name : checker->Natives.ReportNames())
      if (std::find(nativesNames.begin(), nativesNames.end(), name) == nativesNames.end()) nativesNames.push_back(name);
  std::vector<std::vector<std::optional<TTargetPart>>> nativesParts(nativesNames.size(),
                                                                    std::vector<std::optional<TTargetPart>>(targets));
  for (unsigned target = 0; target < targets; ++target) {
    TTargetChecker& checker = *checkers[target];
    checker.Natives.CheckAll(checker.Recorder, [&](std::size_t, TFragment fragment) {
      const std::string& name = fragment.Recorded.front().Name;
      const std::size_t at = static_cast<std::size_t>(
          std::find(nativesNames.begin(), nativesNames.end(), name) - nativesNames.begin());
      nativesParts[at][target] = PartOf(std::move(fragment));
    });
  }
  const std::size_t nativesCount = nativesNames.size();
  TFragmentJoiner joiner(*writer, settings, nativesCount, hints);
  for (std::size_t at = 0; at < nativesCount; ++at) joiner.Add(at, MergeParts(nativesParts[at], *fragments));
  nativesParts.clear();

  // The scripts, one target at a time each, in the order of the scripts.
  const std::vector<std::size_t> scripts = WorkOrder(settings, std::max(checkers.front()->Natives.Current(), 0));
  std::vector<std::size_t> items;
  for (std::size_t script : scripts)
    for (unsigned target = 0; target < targets; ++target) items.push_back(script * targets + target);
  TTargetParts parts(settings.Scripts.size(), targets);
  // Each thread holds a checker per target.
  const auto jobs = static_cast<unsigned>(std::min<std::size_t>(
      {settings.Jobs, items.size(), std::max<std::size_t>(1, MaxThreads / targets)}));
  if (jobs > 1) {
    CheckOnThreads(items, jobs, joiner, nativesCount, [&](TWorkQueue& queue) {
      std::vector<std::unique_ptr<TTargetChecker>> own(targets);
      std::unique_ptr<TFragmentWriter> merged = mergedWriter();
      while (std::optional<std::size_t> item = queue.Next()) {
        const std::size_t script = *item / targets;
        const auto target = static_cast<unsigned>(*item % targets);
        if (!own[target])
          own[target] =
              std::make_unique<TTargetChecker>(settings.Targets[target], settings.Format, *settings.Language, settings.Hints);
        auto complete = parts.Add(script, target, CheckTargetScript(settings, script, target, *own[target]));
        if (!complete) continue;
        try {
          queue.Done(script, MergeParts(*complete, *merged));
        } catch (...) {
          parts.Forget(script);  // all its targets are checked again after
          throw;
        }
      }
    });
  }
  // Whatever no thread reported is checked here.
  for (std::size_t script : scripts) {
    if (joiner.Has(nativesCount + script)) continue;
    for (unsigned target = 0; target < targets; ++target) {
      if (parts.Has(script, target)) continue;
      auto complete = parts.Add(script, target, CheckTargetScript(settings, script, target, *checkers[target]));
      if (complete) joiner.Add(nativesCount + script, MergeParts(*complete, *fragments));
    }
  }
  return joiner.Finish();
}

}  // namespace

unsigned CpuCount() { return ProcessorCount(); }

int RunProject(const TProjectRunSettings& settings, TOutput& out, THints& hints) {
  if (!settings.Targets.empty()) return RunTargets(settings, out, hints);
  std::unique_ptr<TReportWriter> writer = NewReportWriter(settings.Format, out, settings.Rules, *settings.Language);
  TChecker checker;
  checker.SuggestNames = FormatWritesFixes(settings.Format);
  TFragmentWriter fragments(settings.Format, settings.Rules, *settings.Language);
  const TNativesRules nativesRules{&settings.NativesRules, &settings.NativesFileRules};
  TNativesState natives(settings.MapNatives, settings.AiNatives, nativesRules, checker, settings.Hints);
  const std::size_t nativesCount = natives.ReportNames().size();
  TFragmentJoiner joiner(*writer, settings, nativesCount, hints);
  natives.CheckAll(fragments, [&](std::size_t index, TFragment fragment) { joiner.Add(index, std::move(fragment)); });
  const std::vector<std::size_t> order = WorkOrder(settings, std::max(natives.Current(), 0));
  const auto jobs = static_cast<unsigned>(std::min<std::size_t>({settings.Jobs, order.size(), MaxThreads}));
  if (jobs > 1) {
    // Each thread checks with a checker of its own, from its first script's
    // natives on; the fragments come back here to be joined in order.
    CheckOnThreads(order, jobs, joiner, nativesCount, [&](TWorkQueue& queue) {
      TChecker own;
      own.SuggestNames = checker.SuggestNames;
      TNativesState ownNatives(settings.MapNatives, settings.AiNatives, nativesRules, own, settings.Hints);
      TFragmentWriter ownFragments(settings.Format, settings.Rules, *settings.Language);
      CheckScripts(
          settings, ownNatives, ownFragments, [&] { return queue.Next(); },
          [&](std::size_t script, TFragment fragment) { queue.Done(script, std::move(fragment)); });
    });
  }
  // Whatever no thread reported (none ran, or one ended early) is checked
  // here, after the first script's natives.
  std::vector<std::size_t> rest;
  for (std::size_t script : order)
    if (!joiner.Has(nativesCount + script)) rest.push_back(script);
  std::size_t at = 0;
  CheckScripts(
      settings, natives, fragments,
      [&]() -> std::optional<std::size_t> {
        if (at == rest.size()) return std::nullopt;
        return rest[at++];
      },
      [&](std::size_t script, TFragment fragment) { joiner.Add(nativesCount + script, std::move(fragment)); });
  return joiner.Finish();
}
