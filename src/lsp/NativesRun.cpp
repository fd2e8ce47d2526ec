#include "lsp/NativesRun.h"

namespace {

// Whether a file's check ran out of memory: a failure that another check
// of the same text may not have, so such a file is not kept.
bool RanOutOfMemory(const TFileReport& file) { return file.Failure && file.Failure->Kind == "EOutOfMemory"; }

// Notes whether a check ran out of memory, and hands the report on when
// there is someone to take it: the natives are checked for their names only
// (a natives file's own diagnostics are published when it is a document of
// its own), the target for its diagnostics.
class TNativesSink : public TCheckSink {
 public:
  explicit TNativesSink(const std::function<void(const TFileReport&)>* report = nullptr) : Report_(report) {}
  void ReportFile(const TFileReport& file) override {
    OutOfMemory |= RanOutOfMemory(file);
    if (Report_) (*Report_)(file);
  }
  void FinishFile(const TFileReport&) override {}
  void FinishRun(const TRunTotals&) override {}
  bool OutOfMemory = false;

 private:
  const std::function<void(const TFileReport&)>* Report_;
};

// The same input: a text never changes once made, so the same text object
// is the same bytes; the URI names the input in messages.
bool SameFile(const TRunFile& a, const TRunFile& b) { return a.Text == b.Text && a.Uri == b.Uri; }

TCheckInput InputOf(const TRunFile& file) { return {file.Uri, file.Text.get()}; }

}  // namespace

TNativesRun::~TNativesRun() { Forget(); }

// Releases the checker's state while it is this run's (the kept texts it
// refers to go after it), and forgets the marks.
void TNativesRun::Forget() {
  if (Begun_) Checker_.ReleaseCheckState();
  Begun_ = false;
  Start_ = TCheckMark();
  Steps_.clear();
}

void TNativesRun::Begin(const TRuleSettings& rules) {
  Forget();
  Checker_.BeginCheckRun();
  ++Runs_;
  Rules_ = rules;
  Begun_ = true;
  Start_ = Checker_.MarkCheckState();
}

TSymbolIndex TNativesRun::Check(std::span<const TRunFile> natives, const TRunFile& target, const TRuleSettings& rules,
                                const TRuleSettings& targetRules, bool keep, TSymbolIndex last,
                                const std::function<void(const TFileReport&)>& report, TLiteralObserver* literals) {
  try {
    if (!Begun_ || !(rules == Rules_)) Begin(rules);
    // Between two checks the state is at the last kept file's mark.
    std::size_t kept = 0;
    while (kept < Steps_.size() && kept < natives.size() && SameFile(Steps_[kept].File, natives[kept])) ++kept;
    if (kept < Steps_.size()) {
      Checker_.RewindCheckState(kept ? Steps_[kept - 1].Mark : Start_);
      Steps_.erase(Steps_.begin() + static_cast<std::ptrdiff_t>(kept), Steps_.end());
    }
    std::vector<const char*> texts;
    for (const TRunFile& file : natives) texts.push_back(file.Text->c_str());
    texts.push_back(target.Text->c_str());
    TSymbolRecorder recorder(Checker_, std::move(texts));
    recorder.Reuse(std::move(last), std::move(Known_));
    if (kept) recorder.Resume(Steps_[kept - 1].Recorded);
    TNativesSink silent;
    for (std::size_t i = kept; i < natives.size(); ++i) {
      if (Checker_.CheckNextInput(InputOf(natives[i]), silent, rules).Failure)
        recorder.FinishFailedFile();
      else
        recorder.FinishFile();
      Steps_.push_back({natives[i], Checker_.MarkCheckState(), recorder.State()});
    }
    TNativesSink sink(&report);
    TCheckInput input = InputOf(target);
    input.Literals = literals;
    TFileReport checked = Checker_.CheckNextInput(input, sink, targetRules);
    if (checked.Failure)
      recorder.FinishFailedFile();
    else
      recorder.FinishFile();
    if (keep) {
      Steps_.push_back({target, Checker_.MarkCheckState(), recorder.State()});
    } else {
      // What a target that failed (nested too deeply, out of memory) took
      // goes back to the system; a script that checked keeps the arenas'
      // blocks for the next edit.
      Checker_.RewindCheckState(Steps_.empty() ? Start_ : Steps_.back().Mark, checked.Failure != nullptr);
    }
    Checker_.UseRuleSettings(TRuleSettings{});
    TSymbolIndex recorded = recorder.Take();
    Known_ = recorder.TakeMap();
    // A kept file that ran out of memory would stand for its text with
    // less than it declares: the next check begins again.
    if (silent.OutOfMemory || (keep && sink.OutOfMemory)) Forget();
    return recorded;
  } catch (...) {
    Forget();
    throw;
  }
}
