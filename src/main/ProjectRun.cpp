#include "main/ProjectRun.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "archive/MapInputs.h"
#include "documents/Documents.h"
#include "documents/Failure.h"
#include "documents/Output.h"
#include "main/NativesHint.h"
#include "main/OutputCapture.h"

#ifndef _WIN32
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// Checks inputs one after the other from the state the run is in and takes
// their reports as one fragment. Their declarations stay until the caller
// rewinds.
TFragment CheckToFragment(const std::vector<TCheckInput>& inputs, TReportWriter& writer, TOutputCapture& capture,
                          const TRuleSettings& rules) {
  ExitCode = 0;
  TUndeclaredWatch watch(writer);
  writer.BeginFragment();
  capture.Start();
  TFragment fragment;
  try {
    for (const TCheckInput& input : inputs) {
      TFileReport report = CheckNextInput(input, watch, rules);
      watch.FinishFile(report);
      ++fragment.Files;
      fragment.Lines += report.Lines;
      fragment.Errors += report.Errors();
      fragment.Warnings += report.Warnings;
    }
  } catch (const TFailure& failure) {
    // What could not be written is the temporary file, not standard output.
    if (failure.Kind == "EOutputError" && capture.Started()) TOutputCapture::FailWriting(failure.Message);
    throw;
  }
  fragment.Bytes = capture.Stop();
  fragment.Event = ExitCode;
  fragment.NativesHint = watch.SawUndeclared();
  fragment.Info = writer.EndFragment();
  return fragment;
}

TFragment CheckToFragment(const TCheckInput& input, TReportWriter& writer, TOutputCapture& capture,
                          const TRuleSettings& rules) {
  return CheckToFragment(std::vector<TCheckInput>{input}, writer, capture, rules);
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
  explicit TNativesState(const TProjectRunSettings& settings) : Rules_(settings.Rules) {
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
  void CheckAll(TReportWriter& writer, TOutputCapture& capture,
                const std::function<void(std::size_t, TFragment)>& report) {
    BeginCheckRun();
    std::size_t index = 0;
    std::vector<std::string> reported;
    auto check = [&](const std::string& name) {
      TFragment fragment = CheckToFragment({name, nullptr}, writer, capture, Rules_);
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
        RewindCheckState(Kind_);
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
      BeginCheckRun();
      CheckSilently(Common_, count);
      return;
    }
    EnterBase();
    CheckSilently(Own_[kind], count - Common_.size());
  }

  int Current() const { return Current_; }
  bool HasNatives() const { return HasNatives_; }

 private:
  void EnterMarked(int kind) {
    // The old mark's copy goes before the new one is taken.
    Kind_ = TCheckMark();
    KindMarked_ = !Own_[kind].empty();
    if (KindMarked_) Kind_ = MarkCheckState();
    Current_ = kind;
    HasNatives_ = CheckedInputsDeclareNatives();
  }

  void LeaveKind() {
    Current_ = -1;
    Kind_ = TCheckMark();
    KindMarked_ = false;
  }

  void MarkBase() {
    Base_ = TCheckMark();
    if (!Common_.empty()) Base_ = MarkCheckState();
    BaseValid_ = true;
  }

  // Puts the run in the state after the common files, checking them again
  // when a map's own natives took their place. The kind's mark, if any, is
  // no use after it.
  void EnterBase() {
    if (BaseValid_ && !Common_.empty()) {
      RewindCheckState(Base_);
      return;
    }
    BeginCheckRun();
    if (BaseValid_) return;  // no common files: the base is the run's start
    CheckSilently(Common_, Common_.size());
    MarkBase();
  }

  // Checks the first `count` files again, their report already in the run.
  void CheckSilently(const std::vector<std::string>& names, std::size_t count) {
    TSilentSink silent;
    for (std::size_t i = 0; i < count; ++i) silent.FinishFile(CheckNextInput({names[i], nullptr}, silent, Rules_));
  }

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

TScriptInputs ScriptInputs(const std::string& name, const std::vector<std::string>& natives) {
  TScriptInputs script;
  script.Expanded = ExpandMapInputs({name});
  if (script.Expanded.Inputs.size() == 1) return script;  // no natives of its own
  std::vector<std::string> files = natives;
  files.push_back(name);
  script.Expanded = ExpandMapInputs(files);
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
      ShowNativesHint(Settings_.Scripts[Next_ - NativesCount_].Name, true);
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
void CheckScripts(const TProjectRunSettings& settings, TNativesState& natives, TReportWriter& writer,
                  TOutputCapture& capture, const std::function<std::optional<std::size_t>()>& next,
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
      TFragment fragment = CheckToFragment(input, writer, capture, settings.Rules);
      fragment.NativesHint = false;
      done(*script, std::move(fragment));
      continue;
    }
    TScriptInputs inputs = ScriptInputs(entry.Name, natives.List(kind));
    if (inputs.NativesKept == SIZE_MAX)
      natives.Enter(kind);
    else
      natives.EnterFirst(kind, inputs.NativesKept);
    if (!settings.ScriptRules.empty()) inputs.Expanded.Inputs.back().Rules = &settings.ScriptRules[*script];
    TFragment fragment = CheckToFragment(inputs.Expanded.Inputs, writer, capture, settings.Rules);
    if (fragment.NativesHint)
      fragment.NativesHint = inputs.NativesKept == SIZE_MAX ? !natives.HasNatives() : !CheckedInputsDeclareNatives();
    done(*script, std::move(fragment));
  }
}

#ifndef _WIN32

// A fragment on the pipe from a worker: the fields in order, numbers as 8
// bytes, texts as their length and bytes; the whole record after its length.
void PutNumber(std::string& out, std::uint64_t value) {
  char bytes[8];
  std::memcpy(bytes, &value, 8);
  out.append(bytes, 8);
}

void PutText(std::string& out, std::string_view text) {
  PutNumber(out, text.size());
  out.append(text);
}

std::string EncodeRecord(std::size_t script, const TFragment& fragment) {
  std::string payload;
  PutNumber(payload, script);
  PutNumber(payload, fragment.Files);
  PutNumber(payload, fragment.Lines);
  PutNumber(payload, fragment.Errors);
  PutNumber(payload, fragment.Warnings);
  PutNumber(payload, static_cast<std::uint64_t>(static_cast<std::int64_t>(fragment.Event)));
  PutNumber(payload, fragment.NativesHint);
  PutNumber(payload, fragment.Info.Items);
  PutNumber(payload, fragment.Info.NoteCount);
  PutNumber(payload, fragment.Info.Failures);
  PutNumber(payload, fragment.Info.Notes.size());
  for (const std::string& note : fragment.Info.Notes) PutText(payload, note);
  PutText(payload, fragment.Bytes);
  std::string record;
  PutText(record, payload);
  return record;
}

class TRecordReader {
 public:
  explicit TRecordReader(std::string_view bytes) : Bytes_(bytes) {}
  std::uint64_t Number() {
    std::uint64_t value = 0;
    if (Bytes_.size() < 8) throw std::out_of_range("record");
    std::memcpy(&value, Bytes_.data(), 8);
    Bytes_.remove_prefix(8);
    return value;
  }
  std::string Text() {
    const std::uint64_t size = Number();
    if (Bytes_.size() < size) throw std::out_of_range("record");
    std::string text(Bytes_.substr(0, size));
    Bytes_.remove_prefix(size);
    return text;
  }

 private:
  std::string_view Bytes_;
};

void DecodeRecord(std::string_view payload, std::size_t& script, TFragment& fragment) {
  TRecordReader reader(payload);
  script = reader.Number();
  fragment.Files = reader.Number();
  fragment.Lines = reader.Number();
  fragment.Errors = reader.Number();
  fragment.Warnings = reader.Number();
  fragment.Event = static_cast<int>(static_cast<std::int64_t>(reader.Number()));
  fragment.NativesHint = reader.Number() != 0;
  fragment.Info.Items = reader.Number();
  fragment.Info.NoteCount = reader.Number();
  fragment.Info.Failures = reader.Number();
  const std::uint64_t notes = reader.Number();
  for (std::uint64_t i = 0; i < notes; ++i) fragment.Info.Notes.push_back(reader.Text());
  fragment.Bytes = reader.Text();
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(descriptor, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

struct TWorker {
  pid_t Process = -1;
  int Pipe = -1;
  std::string Buffer;
};

// The next script for any process: a counter in memory the workers share.
struct TSharedQueue {
  std::atomic<std::size_t> Next{0};
};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// A worker's life: the scripts the queue hands it, each record written to
// the pipe; ends the process.
[[noreturn]] void RunWorker(const TProjectRunSettings& settings, TNativesState& natives, TReportWriter& writer,
                            const std::vector<std::size_t>& order, TSharedQueue& queue, int pipe) {
  int status = 0;
  try {
    TOutputCapture capture;
    auto next = [&]() -> std::optional<std::size_t> {
      const std::size_t at = queue.Next.fetch_add(1);
      if (at >= order.size()) return std::nullopt;
      return order[at];
    };
    CheckScripts(settings, natives, writer, capture, next, [&](std::size_t script, TFragment fragment) {
      if (!WriteAll(pipe, EncodeRecord(script, fragment))) _exit(3);
    });
  } catch (...) {
    // The parent checks whatever this worker did not report.
    status = 2;
  }
  _exit(status);
}

// Reads what the workers send until every one has finished, joining the
// fragments as they come.
void CollectWorkers(std::vector<TWorker>& workers, std::size_t nativesCount, TFragmentJoiner& joiner) {
  std::vector<pollfd> polled;
  for (;;) {
    polled.clear();
    for (const TWorker& worker : workers)
      if (worker.Pipe >= 0) polled.push_back({worker.Pipe, POLLIN, 0});
    if (polled.empty()) break;
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (TWorker& worker : workers) {
      if (worker.Pipe < 0) continue;
      auto it = std::find_if(polled.begin(), polled.end(), [&](const pollfd& p) { return p.fd == worker.Pipe; });
      if (it == polled.end() || !it->revents) continue;
      char chunk[1 << 16];
      const ssize_t n = read(worker.Pipe, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(worker.Pipe);
        worker.Pipe = -1;
        continue;
      }
      worker.Buffer.append(chunk, static_cast<std::size_t>(n));
      while (worker.Buffer.size() >= 8) {
        std::uint64_t size;
        std::memcpy(&size, worker.Buffer.data(), 8);
        if (worker.Buffer.size() - 8 < size) break;
        std::size_t script = 0;
        TFragment fragment;
        try {
          DecodeRecord(std::string_view(worker.Buffer).substr(8, size), script, fragment);
          joiner.Add(nativesCount + script, std::move(fragment));
        } catch (const std::out_of_range&) {
        }
        worker.Buffer.erase(0, 8 + size);
      }
    }
  }
  for (TWorker& worker : workers) {
    int status;
    while (waitpid(worker.Process, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

// Starts the workers; none when the system refuses (the parent then checks
// every script itself).
std::vector<TWorker> StartWorkers(unsigned count, const TProjectRunSettings& settings, TNativesState& natives,
                                  TReportWriter& writer, const std::vector<std::size_t>& order,
                                  TSharedQueue& queue) {
  std::vector<TWorker> workers;
  FlushOut();
  std::fflush(stdout);
  std::fflush(stderr);
  for (unsigned i = 0; i < count; ++i) {
    int ends[2];
    if (pipe(ends) != 0) break;
    const pid_t process = fork();
    if (process < 0) {
      close(ends[0]);
      close(ends[1]);
      break;
    }
    if (process == 0) {
      close(ends[0]);
      for (const TWorker& other : workers) close(other.Pipe);
      RunWorker(settings, natives, writer, order, queue, ends[1]);
    }
    close(ends[1]);
    workers.push_back({process, ends[0], {}});
  }
  return workers;
}

#endif

}  // namespace

bool WorkerProcessesAvailable() {
#ifdef _WIN32
  return false;
#else
  return true;
#endif
}

unsigned CpuCount() {
#ifdef _WIN32
  return 1;
#else
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<unsigned>(count) : 1;
#endif
}

int RunProject(const TProjectRunSettings& settings) {
  std::unique_ptr<TReportWriter> writer = NewReportWriter(settings.Format, settings.Rules);
  // Fragments are written by a writer of their own, so the run's writer
  // only ever joins.
  std::unique_ptr<TReportWriter> fragments = NewReportWriter(settings.Format, settings.Rules);
  TNativesState natives(settings);
  const std::size_t nativesCount = natives.ReportCount();
  TFragmentJoiner joiner(*writer, settings, nativesCount);
  std::vector<std::size_t> order;
  {
    TOutputCapture capture;
    natives.CheckAll(*fragments, capture, [&](std::size_t index, TFragment fragment) {
      joiner.Add(index, std::move(fragment));
    });
    order = WorkOrder(settings, std::max(natives.Current(), 0));
    // In the state of the first script's kind before the workers start, so
    // that they share it rather than each checking its natives again.
    if (!order.empty()) natives.Enter(KindIndex(settings.Scripts[order.front()].Kind));
  }
#ifndef _WIN32
  const auto jobs = static_cast<unsigned>(std::min<std::size_t>(settings.Jobs, order.size()));
  if (jobs > 1) {
    void* shared = mmap(nullptr, sizeof(TSharedQueue), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED) {
      auto* queue = new (shared) TSharedQueue;
      std::vector<TWorker> workers = StartWorkers(jobs, settings, natives, *fragments, order, *queue);
      if (!workers.empty()) CollectWorkers(workers, nativesCount, joiner);
      munmap(shared, sizeof(TSharedQueue));
    }
  }
#endif
  // Whatever no worker reported (none ran, or one ended early) is checked
  // here.
  std::vector<std::size_t> rest;
  for (std::size_t script : order)
    if (!joiner.Has(nativesCount + script)) rest.push_back(script);
  std::size_t at = 0;
  TOutputCapture capture;
  CheckScripts(
      settings, natives, *fragments, capture,
      [&]() -> std::optional<std::size_t> {
        if (at == rest.size()) return std::nullopt;
        return rest[at++];
      },
      [&](std::size_t script, TFragment fragment) { joiner.Add(nativesCount + script, std::move(fragment)); });
  const int status = joiner.Finish();
  ExitCode = status;
  return status;
}
