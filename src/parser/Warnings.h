// The opt-in warnings that the parser decides: what the one pass records for
// them (reads of variables, what some natives are, calls of functions that
// wait) and what is judged at the end of a function or of a document (names
// never read, globals never set, ExecuteFunc names). With every such warning
// off, the parse records nothing: the switches below are read once per
// document, and each hook is a test of one of them.
//
// The multiplayer and leak warnings (local-desync, handle-leak,
// local-not-nulled, and array-index-range's named constants) follow values
// and paths (WarningsFlow.cpp): which values differ from player to player
// (GetLocalPlayer, the variables and results made from it), which code runs
// for some players only (the branches of a condition on such a value, and
// what follows a return taken in one), what each local holds on the path
// being read (a new object, null), and what each function does (WarningsNatives.h
// by name; the bodies of the functions of the run, summed up when they end).
// A global that holds a local value may be set after the code that reads
// it: what depends on globals is recorded and decided when the document ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/Documents.h"
#include "scanner/Scanner.h"
#include "types/Scopes.h"

class TChecker;

// The warnings' part of a checker: the switches, what the document being
// parsed has recorded, and the run's state.
class TWarnings {
 public:
  explicit TWarnings(TChecker& checker) : C(checker) {}
  TWarnings(const TWarnings&) = delete;
  TWarnings& operator=(const TWarnings&) = delete;

  // Which groups of warnings are on for the document being parsed.
  bool TrackReads = false;       // unused-local, unused-parameter, uninit-global
  bool FunctionTraits = false;   // the warnings about particular natives and callbacks
  bool Literals = false;         // long-string, int-range, array-index-range, div-zero
  bool Blocks = false;           // unreachable-code, empty-block
  bool AndOrMix = false;
  bool Flow = false;             // local-desync, handle-leak, local-not-nulled, array-index-range
  bool Reads = false;            // TrackReads or Flow: reads of variables are followed
  bool Statements = false;       // Blocks or Flow: the statements of each block are followed

  // Reads the switches from the rules in force and forgets what the last
  // document recorded.
  void BeginDocument();
  // The run's state (JASS_MAX_ARRAY_SIZE from the natives) back to none.
  void BeginRun();
  // The run's state as it is now, and put back: a mark of the check state
  // keeps it, since an input checked after the mark may change it.
  struct TRunState {
    std::int64_t MaxArraySize = 0;
    std::size_t FactCount = 0;
  };
  TRunState RunState() const;
  void RestoreRunState(const TRunState& state);
  // Reports what can be judged only once the document is read.
  void FinishDocument();

  // --- declarations ----------------------------------------------------------

  // A function or native was declared (CurrentToken was its name).
  void FunctionDeclared(TFunction& function);
  // A local or parameter was declared at the token `name`.
  void VariableDeclared(TVariableSymbol& variable, const TToken& name);
  // A global was declared; `value` is the span of its initial value, if any.
  void GlobalDeclared(TVariableSymbol& variable, const TSourceSpan* value);
  // The function's body is read: its locals that were never read are reported.
  void FunctionFinished(TFunction& function);

  // --- uses --------------------------------------------------------------------

  // A variable is read at the token `name` (not the target of a set).
  void VariableRead(TVariableSymbol& variable, const TToken& name);
  // A function is called at the token `name` (its arguments not read yet).
  void FunctionCalled(TFunction& function, const TToken& name);
  // An argument of a call of `callee` was read: its index, its span, whether
  // it was one string literal, and the function it named when it was
  // "function NAME".
  void ArgumentRead(const TFunction& callee, std::uint32_t index, const TSourceSpan& span, bool stringLiteral,
                    TFunction* code);
  // "function NAME" names the function.
  void FunctionUsedAsCode(TFunction& function);
  // A string literal token, an integer literal token.
  void StringLiteral(const TToken& token);
  void IntegerLiteral(const TToken& token);
  // An array index was read onto the span.
  void ArrayIndex(const TSourceSpan& index);
  // A divisor of "/" in an arithmetic chain of the given running type.
  void Divisor(const TSourceSpan& divisor, TTypeSymbol* running);
  // One chain of "and"/"or" had both operators.
  void AndOrMixed(const TSourceSpan& chain);
  // A statement begins after a return in the same block; a block is empty
  // (CurrentToken is the token that ends it).
  void Unreachable(const TToken& statement);
  void EmptyBlock(const TToken& keyword);

  // --- values and paths (WarningsFlow.cpp), called while Flow is on ------------

  // A variable is read at the token `name` (while Flow; its index, if any, follows).
  void VariableUsed(TVariableSymbol& variable, const TToken& name);
  // A call's arguments were read: the span runs from its name (or an
  // operator before it) to its end.
  void CallFinished(TFunction& function, const TSourceSpan& call);
  // An argument of a call of `callee` (none when undeclared) was read; `code`
  // is the function it named when it was "function NAME".
  void ArgumentPassed(const TFunction* callee, std::uint32_t index, const TSourceSpan& argument, const TFunction* code);
  // A statement begins (its values are read from here on; a call
  // statement's are dropped), or a global's initial value.
  void BeginStatement(bool call) {
    ValueTaint_ = 0;
    PendingCount_ = 0;
    Collect_ = !call;
  }
  void GlobalValueBegins() {
    ValueTaint_ = 0;
    PendingCount_ = 0;
    Collect_ = true;
  }
  void BeginValue() {
    ValueTaint_ = 0;
    PendingCount_ = 0;
    Collect_ = true;
  }
  // A variable (an element of it when `element`) was given the value read
  // on the span (none for a faulty statement).
  void Assigned(TVariableSymbol* variable, bool element, const TSourceSpan& value);
  // A call statement whose keyword ended there has ended: the call's value,
  // if any, is dropped.
  void CallStatement(const char* keywordEnd);
  // A return statement ended; `value` is its value's span, if any.
  void Returned(const TToken& keyword, const TSourceSpan* value);
  // The statements of a block begin, or end before the token `next`: a
  // function's body, a branch of an if (after its condition; the branches
  // that follow come after 'elseif' and 'else'), a loop's body.
  enum class TBlock : std::uint8_t { Body, Branch, Loop };
  void BlockBegins(TBlock block);
  void BlockEnds(TBlock block, const TToken& next);
  void Exitwhen(const TSourceSpan& condition);

 private:
  struct TDeclared {
    TVariableSymbol* Variable;
    TToken Name;
  };
  struct TParameters {
    TFunction* Function;
    std::vector<TDeclared> Unread;
  };
  struct TExecuteFuncName {
    std::string Name;
    TSourceSpan Span;
  };

  bool On(TErrorKind kind) const;
  void Report(TErrorKind kind, const TToken& token, const TSymbol* subject);
  void ReportAt(TErrorKind kind, const TSourceSpan& span, const TSymbol* subject = nullptr);

  // --- values and paths (WarningsFlow.cpp) ---
  static constexpr std::uint32_t None = 0xFFFFFFFFu;
  // A value that may differ from player to player: node 0 is none, node 1
  // is certainly such a value; any other is the union of two nodes and of a
  // global's value (Global: its record's index + 1).
  struct TNode {
    std::uint32_t A, B, Global;
  };
  struct TGlobal {  // a global the document reads or sets
    TVariableSymbol* Variable;
    std::uint32_t LeakFunction;  // the function whose creation LeakCreation is
    std::uint32_t LeakCreation;
    std::uint32_t Leaf;          // the node of its value, once read
  };
  struct TUnionMemo {
    std::uint32_t A = 0, B = 0, Node = 0;
  };
  static constexpr std::size_t UnionMemoSize = 1024;
  struct TEdge {  // a global given a value that depends on others
    std::uint32_t Global, Node;
  };
  struct TTracked {  // a local or parameter of the function being read
    TVariableSymbol* Variable;
    std::uint32_t Taint = 0;
    std::uint32_t LastCreation = None;  // its latest new object not released (Creations_)
    std::uint32_t LoggedSerial = 0;     // the branch whose log holds its state before the branch
    std::uint32_t HoldingAt = None;     // its place in Holding_
    std::uint32_t JoinSerial = 0;       // the join being made of its states, and what it found
    std::uint32_t JoinCount = 0;
    std::uint32_t Parameter = None;     // its index among the parameters
    bool JoinHolds = false;
    bool Nulls = false;                 // local-not-nulled follows it
    bool Holds = false;                 // holds an agent on the path being read
    bool Reported = false;
  };
  struct TCreation {  // a new object given to a variable
    TSourceSpan Span;
    const TFunction* Maker;
    std::uint32_t Owner;   // the tracked local's index, or the global's
    std::uint32_t Depth, Block;
    std::uint32_t Previous;
    bool Global, Released, Lost;
  };
  struct TSite {  // a call that changes the shared game, or may
    TSourceSpan Span;
    const TFunction* Callee;
    std::uint32_t Region;
    std::uint32_t Owner;   // the function (index in Functions_)
    bool Pending;          // the callee is a function of the document, decided at its end
    bool Exempt;
  };
  struct TFrame {  // an if being read
    std::uint32_t Serial;  // of the branch being read
    std::uint32_t Start, Chain, Branch, After;
    bool ExitAtStart, HasElse, StartReachable;
    std::uint8_t Next;  // the branch the token after the last one began: 1 elseif, 2 else
    std::uint32_t ReachableBranches;
    std::uint32_t LogStart, ResultStart;
    std::uint32_t BranchStarts;  // in BranchSites_
  };
  struct TLoop {
    std::uint32_t ExitNullStart;  // in ExitNulls_
    bool ExitReached;
  };
  struct TLogged {
    std::uint32_t Slot;
    bool Holds;
  };
  // What a function does, for the calls after it.
  struct TFacts {
    const TFunction* Function = nullptr;
    std::uint32_t Released = 0;  // parameters it destroys, keeps or hands on (bit i: parameter i; from 32 on: all)
    std::uint32_t Result = 0;    // the node of its value (functions of the document being read)
    std::uint16_t Effects = 0;   // TFunctionEffect
    std::uint8_t Desync = 0;     // 0 no, 1 yes, 2 decided at the document's end
    bool Analyzed = false;       // Released is known
  };

  const TFacts* FactsOf(const TFunction* function) const {
    if (!function || function->WarnSlot == 0 || function->WarnSlot >= Facts_.size()) return nullptr;
    const TFacts& facts = Facts_[function->WarnSlot];
    return facts.Function == function ? &facts : nullptr;
  }
  std::uint16_t EffectsOf(const TFunction* function) const;
  bool Releases(const TFunction& callee, std::uint32_t index) const;
  // The node of either value: the common cases here, the others in JoinNodes.
  [[gnu::always_inline]] std::uint32_t Union(std::uint32_t a, std::uint32_t b) {
    if (a == b || b == 0) return a;
    if (a == 0) return b;
    if (a == 1 || b == 1) return 1;
    return JoinNodes(a, b);
  }
  std::uint32_t JoinNodes(std::uint32_t a, std::uint32_t b);
  // The document's record of a global (not a constant), made at its first use.
  [[gnu::always_inline]] std::uint32_t GlobalIndex(TVariableSymbol& variable) {
    const std::uint32_t slot = variable.WarnSlot;
    if (slot < Globals_.size() && Globals_[slot].Variable == &variable) return slot;
    return NewGlobal(variable);
  }
  std::uint32_t NewGlobal(TVariableSymbol& variable);
  void FlushPending();
  // The node of the value read (its noted globals joined).
  std::uint32_t TakeValue() {
    if (PendingCount_) FlushPending();
    return ValueTaint_;
  }
  TTracked* TrackedOf(const TVariableSymbol& variable);
  TTypeSymbol* TypeNamed(std::string_view name);
  bool IsAgentType(TTypeSymbol* type);
  bool ExactCall(const TSourceSpan& span) const;
  bool ExactVariable(const TSourceSpan& span) const;
  void Release(TVariableSymbol& variable);
  void Create(TVariableSymbol& variable, const TSourceSpan& span);
  bool Dominates(const TCreation& creation) const;
  void PutHolds(std::uint32_t slot, bool holds);
  void SetHolds(std::uint32_t slot, bool holds);
  void ReportHolding(const TToken& exit, std::uint32_t except);
  void EndNullBranch(TFrame& frame);
  void JoinNullBranches(TFrame& frame);
  void EndDesyncBranch(TFrame& frame);
  void ExitAt(std::uint32_t region);
  void IfBranch(bool first);
  void ElseBranch();
  void IfEnd();
  void LoopBegin();
  void LoopEnd();
  void BeginBranch(TFrame& frame);
  void EndBranch(TFrame& frame);
  void TrackVariable(TVariableSymbol& variable);
  void BeginFunctionFlow(TFunction& function);
  void FinishFunctionFlow(TFunction& function);
  void FinishDocumentFlow();
  void ResetDocumentFlow();
  void ExemptAlikeBranches(const TFrame& frame);
  std::optional<std::int64_t> IndexValue(const TSourceSpan& index) const;

  // Variable flags of the warnings (TVariableFlag uses bits 0 to 4, unread
  // globals bit 5): the global holds a value that differs from player to
  // player; the constant's value is in WarnSlot (globals only).
  static constexpr std::uint8_t LocalValue = 1u << 6;
  static constexpr std::uint8_t KnownValue = 1u << 7;
  // A local or parameter whose value may differ between players (its node
  // is in its tracked record).
  static constexpr std::uint8_t TaintedLocal = 1u << 7;

  bool Desync_ = false, Leaks_ = false, Nulling_ = false, Indexes_ = false;
  bool Paths_ = false;  // one of the first three: the paths of each function are followed
  TTypeSymbol* AgentType_ = nullptr;
  TTypeSymbol* PlayerType_ = nullptr;
  TVariableSymbol* WantDestroyGroup_ = nullptr;
  // The run's: what each function does (index 0: none).
  std::vector<TFacts> Facts_;
  // The document's.
  std::vector<TNode> Nodes_;
  TUnionMemo Unions_[UnionMemoSize];
  std::vector<TGlobal> Globals_;
  std::vector<TEdge> Edges_;
  std::vector<TSite> Sites_;
  std::vector<const TFunction*> Functions_;  // its functions in order, each with its own facts
  // The function's.
  TFunction* Function_ = nullptr;
  std::uint32_t FunctionIndex_ = 0;
  std::vector<TTracked> Tracked_;
  std::vector<TCreation> Creations_;
  std::vector<TFrame> Frames_;
  std::vector<TLoop> Loops_;
  std::vector<std::uint32_t> Blocks_;      // the blocks open, for which creation comes before which
  std::vector<TLogged> NullLog_, Results_;
  std::vector<std::uint32_t> Holding_;     // tracked locals that hold an agent and were not reported
  std::vector<std::uint32_t> ExitNulls_;   // locals that are null when their loop ends
  std::vector<std::uint32_t> BranchSites_; // where each branch's sites start
  std::uint32_t Serial_ = 0;               // branches and blocks
  std::uint32_t Region_ = 0;               // the node of the code being read: 0 for every player
  std::uint32_t ValueTaint_ = 0;           // the node of the value being read
  // Globals read in the value since its node was last brought up to date.
  static constexpr std::uint32_t PendingSize = 4;
  TVariableSymbol* Pending_[PendingSize] = {};
  std::uint32_t PendingCount_ = 0;
  bool Collect_ = true;                    // the value being read is kept (not a call statement's)
  std::uint32_t Result_ = 0;
  std::uint32_t Released_ = 0;
  std::uint32_t ParameterCount_ = 0;
  std::uint32_t FunctionSites_ = 0;        // where the function's sites start
  bool DirectDesync_ = false;
  bool EditorFunction_ = false;            // written by the game's editor (IsEditorFunction)
  bool Reachable_ = true;
  bool GroupFlag_ = false;                 // bj_wantDestroyGroup was set since its last consumer
  // The function given as code to the call being read that runs it.
  const TFunction* CallbackOf_ = nullptr;
  const TFunction* Callback_ = nullptr;
  // The last variable reference and the last call read, and where.
  TVariableSymbol* LastVariable_ = nullptr;
  const char* LastVariableStart_ = nullptr;
  const char* LastVariableEnd_ = nullptr;
  TFunction* LastCall_ = nullptr;
  TSourceSpan LastCallSpan_{};

  TChecker& C;
  // What the document being parsed has recorded.
  std::vector<TDeclared> Locals_;              // the open function's locals and parameters
  std::vector<TParameters> UnreadParameters_;  // per finished function, judged at the document's end
  std::vector<TDeclared> GlobalReads_;         // first reads of globals without a value then
  std::vector<TExecuteFuncName> ExecuteFuncNames_;
  // JASS_MAX_ARRAY_SIZE as the natives of the run declare it; 0 while unknown.
  std::int64_t MaxArraySize_ = 0;
};
