// The multiplayer and leak warnings: values that differ from player to
// player, code that runs for some players only, what locals hold on the
// path being read, and what each function does (see Warnings.h).
#include "parser/Warnings.h"

#include "check/Checker.h"

#include <algorithm>
#include <cstring>

#include "documents/Documents.h"
#include "parser/WarningsNatives.h"
#include "types/TypesUtils.h"

namespace {

constexpr std::uint32_t Certain = 1;  // the node of a value certain to differ between players

// At most this many calls in each branch of an if are compared when the
// branches are tested for doing alike (each branch's calls, in order).
constexpr std::uint32_t AlikeLimit = 16;

std::string_view SpanText(const TSourceSpan& span) {
  return {span.Start, static_cast<std::size_t>(span.End - span.Start)};
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimmedText(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// --- what functions do ----------------------------------------------------------

std::uint16_t TWarnings::EffectsOf(const TFunction* function) const {
  const TFacts* facts = FactsOf(function);
  return facts ? facts->Effects : 0;
}

// Whether a call of the callee destroys, keeps or hands on its argument at
// the index. A function of the run whose body was not followed may.
bool TWarnings::Releases(const TFunction& callee, std::uint32_t index) const {
  const TFacts* facts = FactsOf(&callee);
  const std::uint16_t effects = facts ? facts->Effects : 0;
  if (effects & feGroupConsumer) return index == 0 && GroupFlag_;
  if ((effects & feDestroys) && index == 0) return true;
  if (effects & feKeeps) return true;
  if (callee.IsNative) return false;
  if (!facts || !facts->Analyzed) return true;
  return index >= 32 || (facts->Released >> index) & 1u;
}

TTypeSymbol* TWarnings::TypeNamed(std::string_view name) {
  TSymbol* symbol = C.FindGlobalByText(name);
  return symbol && symbol->Kind == ikType ? static_cast<TTypeSymbol*>(symbol) : nullptr;
}

bool TWarnings::IsAgentType(TTypeSymbol* type) {
  if (!type) return false;
  // The natives declare agent before the types that extend it.
  if (!AgentType_) AgentType_ = TypeNamed("agent");
  if (!PlayerType_) PlayerType_ = TypeNamed("player");
  if (AgentType_) return C.IsSameOrAncestorType(AgentType_, type);
  // Natives older than the agent type: every handle type.
  return C.RootType(type) == C.TypeHandle && type != C.TypeHandle;
}

// --- values that differ between players -------------------------------------------

std::uint32_t TWarnings::JoinNodes(std::uint32_t a, std::uint32_t b) {
  // The same two values are often joined again (a global read in a loop's
  // every statement): the last union of each pair's slot is kept.
  TUnionMemo& memo = Unions_[(a * 31u + b) & (UnionMemoSize - 1)];
  if (memo.A == a && memo.B == b) return memo.Node;
  Nodes_.push_back({a, b, 0});
  memo = {a, b, static_cast<std::uint32_t>(Nodes_.size() - 1)};
  return memo.Node;
}

// The globals noted in the value being read join its node; each global's
// own node stands for it (one per global).
void TWarnings::FlushPending() {
  for (std::uint32_t i = 0; i < PendingCount_; ++i) {
    TGlobal& global = Globals_[GlobalIndex(*Pending_[i])];
    if (!global.Leaf) {
      Nodes_.push_back({0, 0, Pending_[i]->WarnSlot + 1});
      global.Leaf = static_cast<std::uint32_t>(Nodes_.size() - 1);
    }
    ValueTaint_ = Union(ValueTaint_, global.Leaf);
  }
  PendingCount_ = 0;
}

std::uint32_t TWarnings::NewGlobal(TVariableSymbol& variable) {
  variable.WarnSlot = static_cast<std::uint32_t>(Globals_.size());
  Globals_.push_back({&variable, None, None, 0});
  return variable.WarnSlot;
}

TWarnings::TTracked* TWarnings::TrackedOf(const TVariableSymbol& variable) {
  if (!(variable.Has(vfLocal) || variable.Has(vfParameter))) return nullptr;
  const std::uint32_t slot = variable.WarnSlot;
  return slot < Tracked_.size() && Tracked_[slot].Variable == &variable ? &Tracked_[slot] : nullptr;
}

void TWarnings::VariableUsed(TVariableSymbol& variable, const TToken& name) {
  LastVariable_ = &variable;
  LastVariableStart_ = name.Start;
  LastVariableEnd_ = name.End;
  if (!Desync_ || !Collect_) return;
  if (variable.Has(vfLocal) || variable.Has(vfParameter)) {
    // Most locals never hold a value that differs between players.
    if (!(variable.Flags & TaintedLocal)) return;
    if (TTracked* tracked = TrackedOf(variable)) ValueTaint_ = Union(ValueTaint_, tracked->Taint);
  } else if (variable.Flags & LocalValue) {
    ValueTaint_ = Certain;
  } else if (!variable.Has(vfConstant) && !variable.Has(vfLocal) && !variable.Has(vfParameter) &&
             ValueTaint_ != Certain) {
    // A global may be given a local value later in the document: it is
    // noted, and joins the value when the value is taken.
    if (PendingCount_ && Pending_[PendingCount_ - 1] == &variable) return;
    if (PendingCount_ == PendingSize) FlushPending();
    Pending_[PendingCount_++] = &variable;
  }
}

void TWarnings::CallFinished(TFunction& function, const TSourceSpan& call) {
  if (!Paths_) return;
  LastCall_ = &function;
  if (Leaks_) LastCallSpan_ = call;
  const TFacts* facts = FactsOf(&function);
  if (!facts) {
    CallbackOf_ = nullptr;
    return;
  }
  if (facts->Effects & feGroupConsumer) GroupFlag_ = false;  // each consumer resets the flag
  if (!Desync_) return;
  if (facts->Effects & feLocalResult) ValueTaint_ = Certain;
  else if (facts->Result) ValueTaint_ = Union(ValueTaint_, facts->Result);
  if (!Function_) return;
  const TFunction* callee = &function;
  if (facts->Effects & feRunsCode) {
    // Its callback runs where the call is made: the call does what the callback does.
    callee = CallbackOf_ == &function ? Callback_ : nullptr;
    facts = FactsOf(callee);
    if (!facts) return;
  }
  CallbackOf_ = nullptr;
  const bool pending = facts->Desync == 2;
  if (!(facts->Effects & feDesyncs) && facts->Desync != 1 && !pending) return;
  if (Region_ == 0 && !pending) {
    DirectDesync_ = true;
    return;
  }
  Sites_.push_back({call, callee, Region_, FunctionIndex_, pending, false});
}

bool TWarnings::ExactCall(const TSourceSpan& span) const {
  return LastCall_ && span.Start == LastCallSpan_.Start && span.End == LastCallSpan_.End;
}

bool TWarnings::ExactVariable(const TSourceSpan& span) const {
  return LastVariable_ && span.Start == LastVariableStart_ && span.End == LastVariableEnd_;
}

// --- new objects --------------------------------------------------------------

bool TWarnings::Dominates(const TCreation& creation) const {
  return creation.Depth <= Blocks_.size() && (creation.Depth == 0 || Blocks_[creation.Depth - 1] == creation.Block);
}

// The variable no longer holds the only reference to what it was given: it
// was destroyed, kept, handed on or returned.
void TWarnings::Release(TVariableSymbol& variable) {
  if (TTracked* tracked = TrackedOf(variable)) {
    for (std::uint32_t c = tracked->LastCreation; c != None; c = Creations_[c].Previous) Creations_[c].Released = true;
    tracked->LastCreation = None;
    if (tracked->Parameter != None) Released_ |= tracked->Parameter < 32 ? 1u << tracked->Parameter : 0u;
    return;
  }
  if (variable.Has(vfLocal) || variable.Has(vfParameter) || variable.Has(vfConstant)) return;
  const std::uint32_t slot = variable.WarnSlot;
  if (slot >= Globals_.size() || Globals_[slot].Variable != &variable) return;
  TGlobal& global = Globals_[slot];
  if (global.LeakFunction == FunctionIndex_ && global.LeakCreation != None) Creations_[global.LeakCreation].Released = true;
  global.LeakCreation = None;
}

// The variable is given the new object that the last call read made.
void TWarnings::Create(TVariableSymbol& variable, const TSourceSpan& span) {
  TCreation creation{span, LastCall_, 0, static_cast<std::uint32_t>(Blocks_.size()),
                     Blocks_.empty() ? 0 : Blocks_.back(), None, false, false, false};
  const auto index = static_cast<std::uint32_t>(Creations_.size());
  if (TTracked* tracked = TrackedOf(variable)) {
    creation.Owner = static_cast<std::uint32_t>(tracked - Tracked_.data());
    const std::uint32_t previous = tracked->LastCreation;
    // Given again on every path since the last: the last one is lost.
    if (previous != None && Dominates(Creations_[previous])) Creations_[previous].Lost = true;
    creation.Previous = previous;
    tracked->LastCreation = index;
    Creations_.push_back(creation);
    return;
  }
  if (variable.Has(vfLocal) || variable.Has(vfParameter) || variable.Has(vfConstant)) return;
  const std::uint32_t slot = GlobalIndex(variable);
  creation.Owner = slot;
  creation.Global = true;
  TGlobal& global = Globals_[slot];
  if (global.LeakFunction == FunctionIndex_ && global.LeakCreation != None) {
    const TCreation& previous = Creations_[global.LeakCreation];
    if (!previous.Released && Dominates(previous) && Leaks_) {
      TParseError* error = C.NewErrorAtPosition(ekHandleLeak, span);
      error->Subject = LastCall_;
      error->Extra = &variable;
      error->Param1 = 2;
      C.AddError(error);
    }
  }
  global.LeakFunction = FunctionIndex_;
  global.LeakCreation = index;
  Creations_.push_back(creation);
}

void TWarnings::ArgumentPassed(const TFunction* callee, std::uint32_t index, const TSourceSpan& argument,
                               const TFunction* code) {
  if (!callee || !Function_) return;
  if (code && (EffectsOf(callee) & feRunsCode)) {
    CallbackOf_ = callee;
    Callback_ = code;
  }
  if (!Leaks_) return;
  if (ExactVariable(argument)) {
    if (Releases(*callee, index)) Release(*LastVariable_);
    return;
  }
  if (!ExactCall(argument) || !(EffectsOf(LastCall_) & feNewObject)) return;
  if (Releases(*callee, index)) return;
  TParseError* error = C.NewErrorAtPosition(ekHandleLeak, argument);
  error->Subject = LastCall_;
  error->Extra = callee;
  error->Param1 = 1;
  C.AddError(error);
}

void TWarnings::CallStatement(const char* keywordEnd) {
  if (!Leaks_ || !Function_ || !LastCall_ || !(EffectsOf(LastCall_) & feNewObject)) return;
  // The statement's own call is the last one read that starts after the keyword.
  while (IsWhitespace(*keywordEnd)) ++keywordEnd;
  if (LastCallSpan_.Start != keywordEnd) return;
  TParseError* error = C.NewErrorAtPosition(ekHandleLeak, LastCallSpan_);
  error->Subject = LastCall_;
  error->Param1 = 3;
  C.AddError(error);
}

// --- assignments ----------------------------------------------------------------

void TWarnings::Assigned(TVariableSymbol* variable, bool element, const TSourceSpan& value) {
  if (!variable || !Paths_) return;
  TTracked* tracked = TrackedOf(*variable);
  if (Desync_) {
    const std::uint32_t taint = Union(TakeValue(), Region_);
    if (!taint) {
    } else if (tracked) {
      tracked->Taint = Union(tracked->Taint, taint);
      variable->Flags |= TaintedLocal;
    } else if (!variable->Has(vfLocal) && !variable->Has(vfParameter) && !variable->Has(vfConstant)) {
      if (taint == Certain) {
        variable->Flags |= LocalValue;
      } else if (!(variable->Flags & LocalValue)) {
        const std::uint32_t global = GlobalIndex(*variable);
        if (Edges_.empty() || Edges_.back().Global != global || Edges_.back().Node != taint)
          Edges_.push_back({global, taint});
      }
    }
  }
  if (!Function_) return;
  if (Leaks_) {
    if (variable == WantDestroyGroup_) GroupFlag_ = TrimmedText(SpanText(value)) == "true";
    if (ExactVariable(value) && LastVariable_ != variable) Release(*LastVariable_);
    if (!element && ExactCall(value) && (EffectsOf(LastCall_) & feNewObject)) Create(*variable, value);
  }
  if (tracked && tracked->Nulls && !element)
    SetHolds(static_cast<std::uint32_t>(tracked - Tracked_.data()), TrimmedText(SpanText(value)) != "null");
}

// --- paths: what locals hold ------------------------------------------------------

void TWarnings::PutHolds(std::uint32_t slot, bool holds) {
  TTracked& tracked = Tracked_[slot];
  tracked.Holds = holds;
  const bool listed = tracked.HoldingAt != None;
  if (holds && !tracked.Reported && !listed) {
    tracked.HoldingAt = static_cast<std::uint32_t>(Holding_.size());
    Holding_.push_back(slot);
  } else if ((!holds || tracked.Reported) && listed) {
    const std::uint32_t last = Holding_.back();
    Holding_[tracked.HoldingAt] = last;
    Tracked_[last].HoldingAt = tracked.HoldingAt;
    Holding_.pop_back();
    tracked.HoldingAt = None;
  }
}

// Sets what the local holds on the path being read; inside a branch, its
// state before the branch is logged first (once per branch).
void TWarnings::SetHolds(std::uint32_t slot, bool holds) {
  TTracked& tracked = Tracked_[slot];
  if (!Frames_.empty() && tracked.LoggedSerial != Frames_.back().Serial) {
    NullLog_.push_back({slot, tracked.Holds});
    tracked.LoggedSerial = Frames_.back().Serial;
  }
  PutHolds(slot, holds);
}

// The function returns here: every local that still holds an agent (but
// the one returned) is reported, once.
void TWarnings::ReportHolding(const TToken& exit, std::uint32_t except) {
  if (!Nulling_ || !Reachable_ || Holding_.empty() || EditorFunction_) return;
  std::vector<std::uint32_t> slots;
  for (std::uint32_t slot : Holding_)
    if (slot != except) slots.push_back(slot);
  std::sort(slots.begin(), slots.end());
  for (std::uint32_t slot : slots) {
    TTracked& tracked = Tracked_[slot];
    tracked.Reported = true;
    PutHolds(slot, tracked.Holds);  // leaves the list
    TParseError* error = C.NewErrorAtToken(ekLocalNotNulled, exit);
    error->Subject = tracked.Variable;
    error->Extra = tracked.Variable->VarType;
    C.AddError(error);
  }
}

// A branch of the frame ends: what it changed is set aside for the join
// (when its end is reached), and the states the frame started with come back.
void TWarnings::EndNullBranch(TFrame& frame) {
  if (!Nulling_) return;
  const bool reachable = Reachable_;
  if (reachable) ++frame.ReachableBranches;
  for (std::size_t i = NullLog_.size(); i-- > frame.LogStart;) {
    const TLogged logged = NullLog_[i];
    if (reachable) Results_.push_back({logged.Slot, Tracked_[logged.Slot].Holds});
    PutHolds(logged.Slot, logged.Holds);
  }
  NullLog_.resize(frame.LogStart);
  Reachable_ = frame.StartReachable;
}

// The if has ended: each local holds an agent after it when it does at the
// end of a branch whose end is reached (a branch that did not set it ends
// as the if began).
void TWarnings::JoinNullBranches(TFrame& frame) {
  if (!Nulling_) return;
  if (!frame.HasElse && frame.StartReachable) ++frame.ReachableBranches;
  const std::uint32_t join = ++Serial_;
  std::vector<std::uint32_t> slots;
  for (std::size_t i = frame.ResultStart; i < Results_.size(); ++i) {
    TTracked& tracked = Tracked_[Results_[i].Slot];
    if (tracked.JoinSerial != join) {
      tracked.JoinSerial = join;
      tracked.JoinCount = 0;
      tracked.JoinHolds = false;
      slots.push_back(Results_[i].Slot);
    }
    ++tracked.JoinCount;
    tracked.JoinHolds = tracked.JoinHolds || Results_[i].Holds;
  }
  Results_.resize(frame.ResultStart);
  Reachable_ = frame.ReachableBranches > 0;
  for (std::uint32_t slot : slots) {
    TTracked& tracked = Tracked_[slot];
    const bool holds = tracked.JoinHolds || (tracked.JoinCount < frame.ReachableBranches && tracked.Holds);
    if (holds != tracked.Holds) SetHolds(slot, holds);
  }
}

// --- paths: the code that runs for some players only ----------------------------

// A return (or the end of an if that one left) under the region: the code
// after the innermost if it leaves runs only for the players that did not
// leave, when the region is narrower than where that if began.
void TWarnings::ExitAt(std::uint32_t region) {
  if (Frames_.empty()) return;
  TFrame& frame = Frames_.back();
  if (region != frame.Start)
    frame.After = Union(frame.After, region);
  else
    frame.ExitAtStart = true;
}

void TWarnings::EndDesyncBranch(TFrame& frame) {
  // A return inside the branch made the rest of it (and what follows the if) narrower.
  if (Region_ != frame.Branch) frame.After = Union(frame.After, Region_);
}

void TWarnings::BeginBranch(TFrame& frame) {
  frame.Branch = frame.Chain;
  frame.Serial = ++Serial_;
  Region_ = frame.Chain;
  Reachable_ = frame.StartReachable;
  if (Leaks_) Blocks_.push_back(frame.Serial);
  if (Desync_) BranchSites_.push_back(static_cast<std::uint32_t>(Sites_.size()));
}

void TWarnings::EndBranch(TFrame& frame) {
  EndDesyncBranch(frame);
  EndNullBranch(frame);
  if (Leaks_) Blocks_.pop_back();
}

void TWarnings::IfBranch(bool first) {
  if (first) {
    TFrame frame{};
    frame.Start = frame.Chain = Region_;
    frame.StartReachable = Reachable_;
    frame.LogStart = static_cast<std::uint32_t>(NullLog_.size());
    frame.ResultStart = static_cast<std::uint32_t>(Results_.size());
    frame.BranchStarts = static_cast<std::uint32_t>(BranchSites_.size());
    Frames_.push_back(frame);
  } else if (!Frames_.empty()) {
    EndBranch(Frames_.back());
  }
  if (Frames_.empty()) return;
  TFrame& frame = Frames_.back();
  // The players for whom this condition was tested depend on the ones before.
  frame.Chain = Union(frame.Chain, TakeValue());
  BeginBranch(frame);
}

void TWarnings::ElseBranch() {
  if (Frames_.empty()) return;
  TFrame& frame = Frames_.back();
  EndBranch(frame);
  frame.HasElse = true;
  BeginBranch(frame);
}

void TWarnings::IfEnd() {
  if (Frames_.empty()) return;
  EndBranch(Frames_.back());
  TFrame frame = Frames_.back();
  if (Desync_) {
    ExemptAlikeBranches(frame);
    BranchSites_.resize(frame.BranchStarts);
  }
  Frames_.pop_back();
  Region_ = Union(frame.Start, frame.After);
  if (frame.ExitAtStart) ExitAt(frame.Start);
  JoinNullBranches(frame);
}

// An if on a local value whose every branch (an else among them) makes the
// same calls in the same order is done alike by every player: the
// effect-path idiom written as if/else (an effect made with a model for one
// player and with none for the others).
void TWarnings::ExemptAlikeBranches(const TFrame& frame) {
  const std::size_t branches = BranchSites_.size() - frame.BranchStarts;
  if (frame.Chain == frame.Start || !frame.HasElse || branches < 2) return;
  auto begin = [&](std::size_t b) { return BranchSites_[frame.BranchStarts + b]; };
  auto end = [&](std::size_t b) {
    return b + 1 < branches ? BranchSites_[frame.BranchStarts + b + 1] : static_cast<std::uint32_t>(Sites_.size());
  };
  const std::uint32_t count = end(0) - begin(0);
  if (count == 0 || count > AlikeLimit) return;
  for (std::size_t b = 1; b < branches; ++b) {
    if (end(b) - begin(b) != count) return;
    for (std::uint32_t i = 0; i < count; ++i)
      if (Sites_[begin(b) + i].Callee != Sites_[begin(0) + i].Callee) return;
  }
  for (std::uint32_t i = begin(0); i < Sites_.size(); ++i) Sites_[i].Exempt = true;
}

void TWarnings::LoopBegin() {
  if (Leaks_) Blocks_.push_back(++Serial_);
  Loops_.push_back({static_cast<std::uint32_t>(ExitNulls_.size()), false});
}

void TWarnings::Exitwhen(const TSourceSpan& condition) {
  if (Loops_.empty()) return;
  TLoop& loop = Loops_.back();
  if (Reachable_) loop.ExitReached = true;
  if (!LastVariable_ || !Nulling_) return;
  const TTracked* tracked = TrackedOf(*LastVariable_);
  if (!tracked || !tracked->Nulls || LastVariableStart_ < condition.Start || LastVariableEnd_ > condition.End) return;
  // exitwhen v == null, or null == v: the loop ends with v null.
  std::string_view before = TrimmedText({condition.Start, static_cast<std::size_t>(LastVariableStart_ - condition.Start)});
  std::string_view after = TrimmedText({LastVariableEnd_, static_cast<std::size_t>(condition.End - LastVariableEnd_)});
  auto isNullTest = [](std::string_view text, bool nullFirst) {
    std::string_view null = nullFirst ? text.substr(0, 4) : text.substr(text.size() < 4 ? 0 : text.size() - 4);
    std::string_view rest = nullFirst ? text.substr(std::min<std::size_t>(4, text.size()))
                                      : text.substr(0, text.size() < 4 ? 0 : text.size() - 4);
    return null == "null" && TrimmedText(rest) == "==";
  };
  if ((before.empty() && isNullTest(after, false)) || (after.empty() && isNullTest(before, true)))
    ExitNulls_.push_back(static_cast<std::uint32_t>(tracked - Tracked_.data()));
}

void TWarnings::LoopEnd() {
  if (Loops_.empty()) return;
  const TLoop loop = Loops_.back();
  Loops_.pop_back();
  if (Leaks_) Blocks_.pop_back();
  for (std::size_t i = loop.ExitNullStart; i < ExitNulls_.size(); ++i) SetHolds(ExitNulls_[i], false);
  ExitNulls_.resize(loop.ExitNullStart);
  // The code after a loop is reached through its exitwhen.
  Reachable_ = loop.ExitReached;
}

void TWarnings::Returned(const TToken& keyword, const TSourceSpan* value) {
  if (!Paths_) return;
  std::uint32_t except = None;
  if (value) {
    if (Desync_) Result_ = Union(Result_, Union(TakeValue(), Region_));
    if (ExactVariable(*value)) {
      if (const TTracked* tracked = TrackedOf(*LastVariable_)) except = static_cast<std::uint32_t>(tracked - Tracked_.data());
      Release(*LastVariable_);
    }
  } else if (Desync_ && Region_) {
    Result_ = Union(Result_, Region_);
  }
  if (Desync_) ExitAt(Region_);
  ReportHolding(keyword, except);
  Reachable_ = false;
}

void TWarnings::BlockBegins(TBlock block) {
  if (!Paths_) return;
  if (block == TBlock::Loop) return LoopBegin();
  if (block != TBlock::Branch) return;
  if (!Frames_.empty() && Frames_.back().Next) {
    const std::uint8_t next = Frames_.back().Next;
    Frames_.back().Next = 0;
    return next == 1 ? IfBranch(false) : ElseBranch();
  }
  IfBranch(true);
}

void TWarnings::BlockEnds(TBlock block, const TToken& next) {
  if (!Paths_) return;
  if (block == TBlock::Loop) return LoopEnd();
  // The end of a function's body (endfunction, or what stands in its place).
  if (block == TBlock::Body) return ReportHolding(next, None);
  if (Frames_.empty()) return;
  if (next.Kind == ttElseIf) {
    Frames_.back().Next = 1;
    BeginValue();  // its condition
  } else if (next.Kind == ttElse) {
    Frames_.back().Next = 2;
  } else {
    IfEnd();
  }
}

// --- functions and documents --------------------------------------------------------

void TWarnings::BeginFunctionFlow(TFunction& function) {
  Function_ = function.IsNative ? nullptr : &function;
  EditorFunction_ = Function_ && Nulling_ && function.Name && IsEditorFunction(function.Name);
  FunctionIndex_ = static_cast<std::uint32_t>(Functions_.size());
  if (Function_) Functions_.push_back(&function);
  Tracked_.clear();
  Creations_.clear();
  Frames_.clear();
  Loops_.clear();
  Blocks_.clear();
  NullLog_.clear();
  Results_.clear();
  Holding_.clear();
  ExitNulls_.clear();
  BranchSites_.clear();
  FunctionSites_ = static_cast<std::uint32_t>(Sites_.size());
  Region_ = 0;
  Result_ = 0;
  Released_ = 0;
  CallbackOf_ = nullptr;
  Callback_ = nullptr;
  ParameterCount_ = 0;
  DirectDesync_ = false;
  Reachable_ = true;
  GroupFlag_ = false;
}

void TWarnings::TrackVariable(TVariableSymbol& variable) {
  if (!Function_) return;
  TTracked tracked{&variable};
  if (variable.Has(vfParameter)) {
    tracked.Parameter = ParameterCount_++;
  } else {
    tracked.Nulls = Nulling_ && IsAgentType(variable.VarType) && variable.VarType != PlayerType_;
  }
  variable.WarnSlot = static_cast<std::uint32_t>(Tracked_.size());
  Tracked_.push_back(tracked);
}

void TWarnings::FinishFunctionFlow(TFunction& function) {
  TFacts facts;
  facts.Function = &function;
  facts.Effects = function.Name ? KnownEffects(function.Name, function.IsNative) : 0;
  if (function.IsNative) {
    const TFunctionHeader& header = function.Header;
    if ((facts.Effects & feDesyncsIfAgentResult) && IsAgentType(header.ReturnType)) facts.Effects |= feDesyncs;
    if ((facts.Effects & feDesyncsIfAgentFirst) && header.Params.Count > 0 && header.Params[0] &&
        IsAgentType(header.Params[0]->VarType))
      facts.Effects |= feDesyncs;
    facts.Desync = facts.Effects & feDesyncs ? 1 : 0;
    if (facts.Effects == 0) return;
  } else if (Function_ == &function) {
    bool pending = false;
    for (std::size_t i = FunctionSites_; i < Sites_.size(); ++i) pending = pending || Sites_[i].Region != Certain;
    if (DirectDesync_ || (facts.Effects & feDesyncs)) {
      facts.Effects |= feDesyncs;
      facts.Desync = 1;
    } else {
      facts.Desync = pending ? 2 : 0;
    }
    if (Result_ == Certain)
      facts.Effects |= feLocalResult;
    else
      facts.Result = Result_;
    facts.Released = Released_;
    facts.Analyzed = Leaks_;
    // Kept only when a later call needs it: what the function does, or
    // (while leaks are followed) what it does with its parameters.
    const bool needed = facts.Effects || facts.Desync || facts.Result || (Leaks_ && function.Header.Params.Count > 0);
    if (Leaks_) {
      for (const TCreation& creation : Creations_) {
        if (creation.Global || (creation.Released && !creation.Lost)) continue;
        TParseError* error = C.NewErrorAtPosition(ekHandleLeak, creation.Span);
        error->Subject = creation.Maker;
        error->Extra = Tracked_[creation.Owner].Variable;
        C.AddError(error);
      }
    }
    Function_ = nullptr;
    if (!needed) return;
  }
  function.WarnSlot = static_cast<std::uint32_t>(Facts_.size());
  Facts_.push_back(facts);
}

namespace {

// Lists of numbers by key, made once: the values of key k are Values[Starts[k] .. Starts[k + 1]).
struct TIndex {
  std::vector<std::uint32_t> Starts, Values;

  template <typename TPairs>
  TIndex(std::size_t keys, const TPairs& pairs) : Starts(keys + 1, 0) {
    for (const auto& [key, value] : pairs) ++Starts[key + 1];
    for (std::size_t k = 0; k < keys; ++k) Starts[k + 1] += Starts[k];
    Values.resize(Starts[keys]);
    std::vector<std::uint32_t> next(Starts.begin(), Starts.end() - 1);
    for (const auto& [key, value] : pairs) Values[next[key]++] = value;
  }
  template <typename TVisit>
  void ForEach(std::uint32_t key, TVisit&& visit) const {
    for (std::uint32_t i = Starts[key]; i < Starts[key + 1]; ++i) visit(Values[i]);
  }
};

}  // namespace

// The document has been read: which globals hold values that differ
// between players is known now, and with it which code runs for some
// players only, and which functions of the document change the shared game.
void TWarnings::FinishDocumentFlow() {
  const std::size_t nodes = Nodes_.size(), globals = Globals_.size();
  std::vector<char> nodeLocal(nodes, 0), globalLocal(globals, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> children, leaves, edges;
  for (std::uint32_t n = 2; n < nodes; ++n) {
    const TNode& node = Nodes_[n];
    if (node.A) children.emplace_back(node.A, n);
    if (node.B) children.emplace_back(node.B, n);
    if (node.Global) leaves.emplace_back(node.Global - 1, n);
  }
  for (const TEdge& edge : Edges_) edges.emplace_back(edge.Node, edge.Global);
  const TIndex byParent(nodes, children), byGlobal(globals, leaves), byNode(nodes, edges);
  std::vector<std::uint32_t> work;
  auto markNode = [&](std::uint32_t n) {
    if (!nodeLocal[n]) nodeLocal[n] = 1, work.push_back(n);
  };
  auto markGlobal = [&](std::uint32_t g) {
    if (globalLocal[g]) return;
    globalLocal[g] = 1;
    byGlobal.ForEach(g, markNode);
  };
  if (nodes > Certain) markNode(Certain);
  for (std::uint32_t g = 0; g < globals; ++g)
    if (Globals_[g].Variable->Flags & LocalValue) markGlobal(g);
  while (!work.empty()) {
    const std::uint32_t n = work.back();
    work.pop_back();
    byParent.ForEach(n, markNode);
    byNode.ForEach(n, markGlobal);
  }
  for (std::uint32_t g = 0; g < globals; ++g)
    if (globalLocal[g]) Globals_[g].Variable->Flags |= LocalValue;
  for (const TFunction* function : Functions_) {
    auto* facts = const_cast<TFacts*>(FactsOf(function));
    if (!facts || !facts->Result) continue;
    if (facts->Result < nodes && nodeLocal[facts->Result]) facts->Effects |= feLocalResult;
    facts->Result = 0;
  }
  // The sites in the order of the text, function by function: a function
  // changes the game when a call that does is reached by every player.
  std::uint32_t owner = None;
  bool outside = false;
  auto settle = [&] {
    if (owner == None) return;
    auto* facts = const_cast<TFacts*>(FactsOf(Functions_[owner]));
    if (facts && facts->Desync == 2) {
      facts->Desync = outside ? 1 : 0;
      if (outside) facts->Effects |= feDesyncs;
    }
  };
  for (const TSite& site : Sites_) {
    if (site.Owner != owner) {
      settle();
      owner = site.Owner;
      outside = false;
    }
    const TFacts* callee = FactsOf(site.Callee);
    const bool effective = !site.Pending || (callee && callee->Desync == 1);
    if (!effective) continue;
    const bool local = site.Region < nodes && nodeLocal[site.Region];
    if (!local) {
      outside = true;
    } else if (!site.Exempt && Desync_) {
      TParseError* error = C.NewErrorAtPosition(ekLocalDesync, site.Span);
      error->Subject = site.Callee;
      error->Param1 = site.Callee->IsNative ? 0 : 1;
      C.AddError(error);
    }
  }
  settle();
  ResetDocumentFlow();
}

void TWarnings::ResetDocumentFlow() {
  Nodes_.assign(2, TNode{0, 0, 0});
  for (TUnionMemo& memo : Unions_) memo = {};
  Globals_.clear();
  Edges_.clear();
  Sites_.clear();
  Functions_.clear();
  Function_ = nullptr;
  LastVariable_ = nullptr;
  LastVariableStart_ = LastVariableEnd_ = nullptr;
  LastCall_ = nullptr;
  LastCallSpan_ = TSourceSpan{};
  Region_ = ValueTaint_ = 0;
  PendingCount_ = 0;
}
