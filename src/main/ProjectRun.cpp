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
#include "main/NativesHint.h"
#include "mapdata/MapChecks.h"
#include "platform/Platform.h"

namespace {

enum { MapKind = 0, AiKind = 1 };

int KindIndex(TProjectKind kind) { return kind == TProjectKind::Ai ? AiKind : MapKind; }

// One file's report, written apart, with what the run's totals and exit
// status take from it.
struct TFragment {
  std::uint64_t Files = 0;  // a map's natives and its script are one fragment
  std::uint64_t Lines = 0;
  std::uint64_t Errors = 0;
  std::uint64_t Warnings = 0;
  int Event = 0;           // -1: a failure, 1: diagnostics, 0: neither (the exit status the file leaves)
  bool NativesHint = false;  // undeclared names in a script checked without natives
  TFragmentInfo Info;
  std::string Bytes;
};

// A sink that writes nothing: for natives checked again in another process,
// whose report the run already has.
class TSilentSink : public TCheckSink {
 public:
  void ReportFile(const TFileReport&) override {}
  void FinishFile(const TFileReport&) override {}
  void FinishRun(const TRunTotals&) override {}
};

// A writer of fragments: the format's writer, writing into memory.
class TFragmentWriter {
 public:
  TFragmentWriter(TOutputFormat format, const TRuleSettings& rules, const TLanguage& language)
      : Out_(Bytes_), Writer_(NewReportWriter(format, Out_, rules, language)) {}
  TReportWriter& Writer() { return *Writer_; }
  // What was written since the last call, taken.
  std::string Take() {
    std::string bytes;
    bytes.swap(Bytes_);
    return bytes;
  }

 private:
  std::string Bytes_;
  TOutput Out_;
  std::unique_ptr<TReportWriter> Writer_;
};

// Checks inputs one after the other from the state the checker's run is in
// and takes their reports as one fragment. Their declarations stay until the
// caller rewinds.
TFragment CheckToFragment(TChecker& checker, const std::vector<TCheckInput>& inputs, TFragmentWriter& writer,
                          const TRuleSettings& rules) {
  checker.ExitCode = 0;
  TUndeclaredWatch watch(writer.Writer());
  writer.Writer().BeginFragment();
  writer.Take();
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
  fragment.Event = checker.ExitCode;
  fragment.NativesHint = watch.SawUndeclared();
  fragment.Info = writer.Writer().EndFragment();
  return fragment;
}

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
  TNativesState(const TProjectRunSettings& settings, TChecker& checker) : Checker_(checker), Rules_(settings.Rules) {
    const auto& map = settings.MapNatives;
    const auto& ai = settings.AiNatives;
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
      TFragment fragment = CheckToFragment(Checker_, {TCheckInput{name, nullptr}}, writer, Rules_);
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

  // The number of reports CheckAll hands on.
  std::size_t ReportCount() const {
    std::vector<std::string> names;
    for (const auto* list : {&Common_, &Own_[MapKind], &Own_[AiKind]})
      for (const std::string& name : *list)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    return names.size();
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
      silent.FinishFile(Checker_.CheckNextInput({names[i], nullptr}, silent, Rules_));
  }

  TChecker& Checker_;
  const TRuleSettings& Rules_;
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
  TFragmentJoiner(TReportWriter& writer, const TProjectRunSettings& settings, std::size_t nativesCount)
      : Writer_(writer), Settings_(settings), NativesCount_(nativesCount) {}

  void Add(std::size_t index, TFragment fragment) {
    Pending_.emplace(index, std::move(fragment));
    for (auto it = Pending_.find(Next_); it != Pending_.end(); it = Pending_.find(Next_)) {
      Emit(it->second);
      Pending_.erase(it);
      ++Next_;
    }
  }

  bool Has(std::size_t index) const { return index < Next_ || Pending_.count(index); }

  int Finish() {
    Writer_.FinishRun(Totals_);
    return Status_;
  }

 private:
  void Emit(const TFragment& fragment) {
    Writer_.JoinFragment(fragment.Bytes, fragment.Info);
    Totals_.Files += fragment.Files;
    Totals_.Errors += fragment.Errors;
    Totals_.Warnings += fragment.Warnings;
    Totals_.Lines += fragment.Lines;
    if (fragment.Event) Status_ = fragment.Event;
    if (fragment.NativesHint && Next_ >= NativesCount_)
      ShowNativesHint(Settings_.Scripts[Next_ - NativesCount_].Name, true, *Settings_.Language);
  }

  TReportWriter& Writer_;
  const TProjectRunSettings& Settings_;
  std::size_t NativesCount_;
  std::map<std::size_t, TFragment> Pending_;
  std::size_t Next_ = 0;
  TRunTotals Totals_;
  int Status_ = 0;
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

// Checks the scripts that `next` hands out, each from its kind's natives,
// and hands each report to `done` with its script's number.
void CheckScripts(const TProjectRunSettings& settings, TNativesState& natives, TFragmentWriter& writer,
                  const std::function<std::optional<std::size_t>()>& next,
                  const std::function<void(std::size_t, TFragment)>& done) {
  while (std::optional<std::size_t> script = next()) {
    const TProjectScript& entry = settings.Scripts[*script];
    const int kind = KindIndex(entry.Kind);
    if (!entry.FailureKind.empty()) {
      // Reported without being read.
      natives.Enter(kind);
      const TFailingSource source(entry.FailureKind, entry.FailureMessage);
      TCheckInput input{entry.Name};
      input.Source = &source;
      TFragment fragment = CheckToFragment(natives.Checker(), std::vector<TCheckInput>{input}, writer, settings.Rules);
      fragment.NativesHint = false;
      done(*script, std::move(fragment));
      continue;
    }
    TScriptInputs inputs = ScriptInputs(entry.Name, natives.List(kind), writer.Writer().MapWatcher());
    if (inputs.NativesKept == SIZE_MAX)
      natives.Enter(kind);
    else
      natives.EnterFirst(kind, inputs.NativesKept);
    if (!settings.ScriptRules.empty()) inputs.Expanded.Inputs.back().Rules = &settings.ScriptRules[*script];
    TMapCheckRun mapChecks;
    if (!inputs.Expanded.MapScripts.empty()) mapChecks.Attach(inputs.Expanded.Inputs.back(), settings.Rules);
    TFragment fragment = CheckToFragment(natives.Checker(), inputs.Expanded.Inputs, writer, settings.Rules);
    if (fragment.NativesHint)
      fragment.NativesHint =
          inputs.NativesKept == SIZE_MAX ? !natives.HasNatives() : !natives.Checker().CheckedInputsDeclareNatives();
    done(*script, std::move(fragment));
  }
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

}  // namespace

unsigned CpuCount() { return ProcessorCount(); }

int RunProject(const TProjectRunSettings& settings, TOutput& out) {
  std::unique_ptr<TReportWriter> writer = NewReportWriter(settings.Format, out, settings.Rules, *settings.Language);
  TChecker checker;
  TFragmentWriter fragments(settings.Format, settings.Rules, *settings.Language);
  TNativesState natives(settings, checker);
  const std::size_t nativesCount = natives.ReportCount();
  TFragmentJoiner joiner(*writer, settings, nativesCount);
  natives.CheckAll(fragments, [&](std::size_t index, TFragment fragment) { joiner.Add(index, std::move(fragment)); });
  const std::vector<std::size_t> order = WorkOrder(settings, std::max(natives.Current(), 0));
  const auto jobs = static_cast<unsigned>(std::min<std::size_t>({settings.Jobs, order.size(), MaxThreads}));
  if (jobs > 1) {
    // Each thread checks with a checker of its own, from its first script's
    // natives on; the fragments come back here to be joined in order.
    TWorkQueue queue(order, jobs);
    TThreadGroup threads;
    const unsigned started = threads.Start(jobs, ParserStackSize, [&](unsigned) {
      try {
        TChecker own;
        TNativesState ownNatives(settings, own);
        TFragmentWriter ownFragments(settings.Format, settings.Rules, *settings.Language);
        CheckScripts(
            settings, ownNatives, ownFragments, [&] { return queue.Next(); },
            [&](std::size_t script, TFragment fragment) { queue.Done(script, std::move(fragment)); });
      } catch (...) {
        // The scripts this thread did not report are checked below.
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
