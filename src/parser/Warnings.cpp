#include "parser/Warnings.h"

#include "check/Checker.h"

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "documents/Documents.h"
#include "documents/Rules.h"
#include "parser/Statements.h"
#include "parser/WarningsNatives.h"
#include "types/TypesUtils.h"

bool TWarnings::On(TErrorKind kind) const { return C.RuleIsOn(kind); }

void TWarnings::Report(TErrorKind kind, const TToken& token, const TSymbol* subject) {
  TParseError* error = C.NewErrorAtToken(kind, token);
  error->Subject = subject;
  C.AddError(error);
}

void TWarnings::ReportAt(TErrorKind kind, const TSourceSpan& span, const TSymbol* subject) {
  TParseError* error = C.NewErrorAtPosition(kind, span);
  error->Subject = subject;
  C.AddError(error);
}

namespace {

// Above every value a check compares with: larger literals are held at this.
constexpr std::int64_t Huge = std::int64_t{1} << 40;

constexpr std::uint8_t PendingRead = 1u << 5;  // a variable flag: its first read is recorded

struct TTrait {
  std::string_view Name;
  std::uint8_t Traits;
};

// The natives and functions of the natives files that some warnings know by name.
constexpr TTrait KnownFunctions[] = {
    {"TriggerSleepAction", ftWaits},
    {"ForGroup", ftRunsCallbacks},
    {"ForForce", ftRunsCallbacks},
    {"TimerStart", ftRunsCallbacks},
    {"EnumDestructablesInRect", ftRunsCallbacks},
    {"EnumItemsInRect", ftRunsCallbacks},
    {"ForGroupBJ", ftRunsCallbacks},
    {"ForForceBJ", ftRunsCallbacks},
    {"EnumDestructablesInRectAll", ftRunsCallbacks},
    {"EnumDestructablesInCircleBJ", ftRunsCallbacks},
    {"EnumItemsInRectBJ", ftRunsCallbacks},
    {"Filter", ftRunsCallbacks | ftFilter},
    {"Condition", ftRunsCallbacks | ftCondition},
    {"ExecuteFunc", ftExecuteFunc},
    {"GetObjectName", ftInitUnsafe},
    {"OrderId", ftInitUnsafe},
    {"OrderId2String", ftInitUnsafe},
    {"UnitId2String", ftInitUnsafe},
    {"ModuloInteger", ftModulo},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of an integer literal's text (decimal, octal, hexadecimal or a
// raw id); none for any other text. Values above Huge are held at Huge.
std::optional<std::int64_t> LiteralValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto add = [&](int base, int digit) { value = value > Huge ? Huge + 1 : value * base + digit; };
  if (text.front() == '\'') {
    if (text.size() < 3 || text.back() != '\'') return std::nullopt;
    for (char c : text.substr(1, text.size() - 2)) add(256, static_cast<unsigned char>(c));
    return value;
  }
  int base = 10;
  if (text.front() == '$') {
    base = 16, text.remove_prefix(1);
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16, text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    int digit = base == 16 ? HexDigit(c) : IsDigit(c) ? c - '0' : -1;
    if (digit < 0 || digit >= base) return std::nullopt;
    add(base, digit);
  }
  return value;
}

std::string_view SpanText(const TSourceSpan& span) {
  return {span.Start, static_cast<std::size_t>(span.End - span.Start)};
}

// The value of a span that is one integer literal, with a minus sign before
// it or not.
std::optional<std::int64_t> ConstantValue(const TSourceSpan& span) {
  std::string_view text = SpanText(span);
  bool negative = !text.empty() && text.front() == '-';
  if (negative) {
    text.remove_prefix(1);
    while (!text.empty() && IsWhitespace(text.front())) text.remove_prefix(1);
  }
  std::optional<std::int64_t> value = LiteralValue(text);
  if (value && negative) *value = -*value;
  return value;
}

}  // namespace

void TWarnings::BeginRun() {
  MaxArraySize_ = 0;
  Facts_.assign(1, TFacts{});
}

TWarnings::TRunState TWarnings::RunState() const { return {MaxArraySize_, Facts_.size()}; }

void TWarnings::RestoreRunState(const TRunState& state) {
  MaxArraySize_ = state.MaxArraySize;
  // What the functions checked since the mark do goes with them.
  if (Facts_.size() > state.FactCount) Facts_.resize(state.FactCount);
}

void TWarnings::BeginDocument() {
  TrackReads = On(ekUnusedLocal) || On(ekUnusedParameter) || On(ekUninitGlobal);
  FunctionTraits = On(ekSleepInCallback) || On(ekFilterReturn) || On(ekInitUnsafeNative) ||
                   On(ekExecuteFuncUnknown) || On(ekDivZero);
  Literals = On(ekLongString) || On(ekIntRange) || On(ekArrayIndexRange) || On(ekDivZero);
  Blocks = On(ekUnreachableCode) || On(ekEmptyBlock);
  AndOrMix = On(ekAndOrMix);
  Desync_ = On(ekLocalDesync);
  Leaks_ = On(ekHandleLeak);
  Nulling_ = On(ekLocalNotNulled);
  Indexes_ = On(ekArrayIndexRange);
  Paths_ = Desync_ || Leaks_ || Nulling_;
  Flow = Paths_ || Indexes_;
  Reads = TrackReads || Flow;
  Statements = Blocks || Paths_;
  if (Flow) {
    ResetDocumentFlow();
    if (Facts_.empty()) Facts_.assign(1, TFacts{});
    AgentType_ = TypeNamed("agent");
    PlayerType_ = TypeNamed("player");
    TSymbol* flag = C.FindGlobalByText("bj_wantDestroyGroup");
    WantDestroyGroup_ = flag && flag->Kind == ikVariable ? static_cast<TVariableSymbol*>(flag) : nullptr;
  }
  Locals_.clear();
  UnreadParameters_.clear();
  GlobalReads_.clear();
  ExecuteFuncNames_.clear();
}

void TWarnings::FinishDocument() {
  for (const TDeclared& read : GlobalReads_) {
    read.Variable->Flags &= static_cast<std::uint8_t>(~PendingRead);
    if (!read.Variable->Initialized) Report(ekUninitGlobal, read.Name, read.Variable);
  }
  GlobalReads_.clear();
  for (const TParameters& function : UnreadParameters_) {
    // Parameters of a function used as code get no arguments: not its fault.
    if (function.Function->Traits & ftUsedAsCode) continue;
    for (const TDeclared& parameter : function.Unread) Report(ekUnusedParameter, parameter.Name, parameter.Variable);
  }
  UnreadParameters_.clear();
  for (const TExecuteFuncName& call : ExecuteFuncNames_) {
    TSymbol* symbol = C.FindGlobalByText(call.Name);
    auto* function = symbol && symbol->Kind == ikFunction ? static_cast<TFunction*>(symbol) : nullptr;
    if (function && function->Header.Params.Count == 0) continue;
    TParseError* error = C.NewErrorAtPosition(ekExecuteFuncUnknown, call.Span);
    error->Text = C.CurrentToken.Document->Pool.Copy(call.Name);
    error->Param1 = function ? 1 : 0;
    C.AddError(error);
  }
  ExecuteFuncNames_.clear();
  if (Paths_) FinishDocumentFlow();
}

void TWarnings::FunctionDeclared(TFunction& function) {
  if (Paths_) BeginFunctionFlow(function);
  if (!FunctionTraits || !function.Name) return;
  const std::string_view name(function.Name, function.NameLength);
  for (const TTrait& known : KnownFunctions)
    if (name.size() == known.Name.size() && name[0] == known.Name[0] && name == known.Name)
      function.Traits |= known.Traits;
}

void TWarnings::VariableDeclared(TVariableSymbol& variable, const TToken& name) {
  if (TrackReads && name.Kind == ttIdentifier) Locals_.push_back({&variable, name});
  if (Paths_) TrackVariable(variable);
}

void TWarnings::GlobalDeclared(TVariableSymbol& variable, const TSourceSpan* value) {
  if (value) variable.Initialized = true;
  if (value && Flow) {
    if (variable.Has(vfConstant)) {
      // A constant's value, for the indexes that name it.
      std::optional<std::int64_t> known = Indexes_ ? IndexValue(*value) : std::nullopt;
      if (known && *known >= INT32_MIN && *known <= INT32_MAX) {
        variable.Flags |= KnownValue;
        variable.WarnSlot = static_cast<std::uint32_t>(static_cast<std::int32_t>(*known));
      }
      if (TakeValue() == 1) variable.Flags |= LocalValue;
    } else if (Paths_) {
      Assigned(&variable, false, *value);
    }
  }
  // The array size of the run comes from the natives' own constant.
  if (value && On(ekArrayIndexRange) && variable.Name && std::strcmp(variable.Name, "JASS_MAX_ARRAY_SIZE") == 0)
    if (std::optional<std::int64_t> size = ConstantValue(*value)) MaxArraySize_ = *size;
}

void TWarnings::FunctionFinished(TFunction& function) {
  if (Paths_) FinishFunctionFlow(function);
  if (!TrackReads) return;
  TParameters parameters{&function, {}};
  // The editor's own functions declare locals they may not use.
  int editor = -1;  // not known yet
  for (const TDeclared& declared : Locals_) {
    if (declared.Variable->Has(vfRead)) continue;
    if (declared.Variable->Has(vfParameter)) {
      if (On(ekUnusedParameter) && !function.IsNative) parameters.Unread.push_back(declared);
      continue;
    }
    if (editor < 0) editor = function.Name && IsEditorFunction(function.Name);
    if (!editor) Report(ekUnusedLocal, declared.Name, declared.Variable);
  }
  if (!parameters.Unread.empty()) UnreadParameters_.push_back(std::move(parameters));
  Locals_.clear();
}

void TWarnings::VariableRead(TVariableSymbol& variable, const TToken& name) {
  if (Flow) VariableUsed(variable, name);
  if (!TrackReads) return;
  variable.Add(vfRead);
  if (variable.Initialized || variable.Flags & (PendingRead | (1u << vfArray) | (1u << vfLocal) | (1u << vfParameter)))
    return;
  if (!On(ekUninitGlobal)) return;
  variable.Flags |= PendingRead;
  GlobalReads_.push_back({&variable, name});
}

void TWarnings::FunctionCalled(TFunction& function, const TToken& name) {
  if (!FunctionTraits) return;
  if ((function.Traits & ftWaits) && C.CurrentFunction) C.CurrentFunction->Traits |= ftWaits;
  if ((function.Traits & ftInitUnsafe) && C.InGlobalInitializer && On(ekInitUnsafeNative))
    Report(ekInitUnsafeNative, name, &function);
}

void TWarnings::ArgumentRead(const TFunction& callee, std::uint32_t index, const TSourceSpan& span, bool stringLiteral,
                  TFunction* code) {
  if (!callee.Traits) return;
  if (code && (callee.Traits & ftRunsCallbacks)) {
    if ((code->Traits & ftWaits) && On(ekSleepInCallback)) ReportAt(ekSleepInCallback, span, code);
    TTypeSymbol* returned = code->Header.ReturnType;
    bool boolean = returned && C.IsBooleanRoot(C.RootType(returned));
    bool nothing = returned == C.TypeNothing;
    if (returned && !boolean && (callee.Traits & ftFilter || (callee.Traits & ftCondition && !nothing)) &&
        On(ekFilterReturn))
      ReportAt(ekFilterReturn, span, code);
  }
  if ((callee.Traits & ftExecuteFunc) && index == 0 && stringLiteral && On(ekExecuteFuncUnknown)) {
    // The text between the quotes (an unterminated string has no closing one).
    std::string_view literal = SpanText(span).substr(1);
    if (!literal.empty() && literal.back() == '"') literal.remove_suffix(1);
    ExecuteFuncNames_.push_back({std::string(literal), span});
  }
  if ((callee.Traits & ftModulo) && index == 1 && On(ekDivZero) && ConstantValue(span) == 0)
    ReportAt(ekDivZero, span);
}

void TWarnings::FunctionUsedAsCode(TFunction& function) { function.Traits |= ftUsedAsCode; }

void TWarnings::StringLiteral(const TToken& token) {
  if (!Literals || !On(ekLongString)) return;
  // The bytes between the quotes, an escape counting as the one byte it stands for.
  std::size_t length = 0;
  const char* end = token.End > token.Start + 1 && token.End[-1] == '"' ? token.End - 1 : token.End;
  for (const char* p = token.Start + 1; p < end; ++p, ++length)
    if (*p == '\\' && p + 1 < end) ++p;
  if (length <= 1023) return;
  TParseError* error = C.NewErrorAtToken(ekLongString, token);
  error->SubjectCount = length;
  C.AddError(error);
}

void TWarnings::IntegerLiteral(const TToken& token) {
  if (!Literals || !On(ekIntRange)) return;
  std::string_view text(token.Start, static_cast<std::size_t>(token.End - token.Start));
  // Nine characters always fit: 999999999, 077777777, 0xFFFFFFF, $FFFFFFFF.
  if (text.size() <= 9) return;
  std::optional<std::int64_t> value = LiteralValue(text);
  if (!value) return;
  bool decimal = token.Kind == ttNumber;
  // 2147483648 is the size of the smallest integer, written after a minus.
  std::int64_t limit = decimal ? std::int64_t{2147483648} : std::int64_t{0xFFFFFFFF};
  if (*value > limit) Report(ekIntRange, token, nullptr);
}

void TWarnings::ArrayIndex(const TSourceSpan& index) {
  // The natives' JASS_MAX_ARRAY_SIZE, else the size of the patch in force.
  const std::int64_t size = MaxArraySize_ > 0 ? MaxArraySize_ : C.PatchArraySize();
  if (!Literals || size <= 0 || !On(ekArrayIndexRange)) return;
  std::optional<std::int64_t> value = IndexValue(index);
  if (!value || (*value >= 0 && *value < size)) return;
  TParseError* error = C.NewErrorAtPosition(ekArrayIndexRange, index);
  error->ExtraCount = static_cast<std::intptr_t>(*value);
  error->SubjectCount = static_cast<std::uintptr_t>(size);
  C.AddError(error);
}

// The value of an index that is a constant known while the pass reads it:
// an integer literal, or a constant global whose value was one, with a
// minus sign before it or not.
std::optional<std::int64_t> TWarnings::IndexValue(const TSourceSpan& index) const {
  if (std::optional<std::int64_t> value = ConstantValue(index)) return value;
  if (!LastVariable_ || !(LastVariable_->Flags & KnownValue) || LastVariable_->Has(vfLocal) ||
      LastVariable_->Has(vfParameter) || LastVariableEnd_ != index.End || LastVariableStart_ < index.Start)
    return std::nullopt;
  std::string_view before(index.Start, static_cast<std::size_t>(LastVariableStart_ - index.Start));
  while (!before.empty() && IsWhitespace(before.back())) before.remove_suffix(1);
  const std::int64_t value = static_cast<std::int32_t>(LastVariable_->WarnSlot);
  if (before.empty()) return value;
  if (before == "-") return -value;
  return std::nullopt;
}

void TWarnings::Divisor(const TSourceSpan& divisor, TTypeSymbol* running) {
  if (!Literals || !On(ekDivZero)) return;
  TTypeSymbol* root = C.RootType(running);
  if (root != C.TypeInteger && root != C.TypeIntegerConstant) return;
  if (ConstantValue(divisor) == 0) ReportAt(ekDivZero, divisor);
}

void TWarnings::AndOrMixed(const TSourceSpan& chain) { ReportAt(ekAndOrMix, chain); }

void TWarnings::Unreachable(const TToken& statement) {
  if (On(ekUnreachableCode)) Report(ekUnreachableCode, statement, nullptr);
}

void TWarnings::EmptyBlock(const TToken& keyword) {
  // The game's editor writes an empty else for every if/then/else action
  // whose else does nothing: an empty else says nothing is done otherwise.
  if (!On(ekEmptyBlock) || keyword.Kind == ttElse) return;
  // A block that holds only a comment says why it is empty: left alone.
  std::string_view inside(keyword.End, static_cast<std::size_t>(C.CurrentToken.Start - keyword.End));
  if (inside.find("//") != std::string_view::npos) return;
  TParseError* error = C.NewErrorAtToken(ekEmptyBlock, keyword);
  error->Param1 = keyword.Kind;
  C.AddError(error);
}

