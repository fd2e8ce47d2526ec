/*
 * Records what the checker declares and resolves as a table of declarations and a list of uses,
 * then answers what name stands at an offset and writes a declaration out as source text. The
 * recorder sits on the checker as its observer; its callbacks store a name's place at once but
 * leave flags, types and headers to be read later through pending lists. TSymbolMap leads from a
 * symbol's address to its declaration's index. FinishFile or FinishFailedFile closes a file, and
 * Take comes last.
 */
#include "lsp/SymbolIndex.h"

#include <algorithm>

#include "check/Checker.h"
#include "documents/Documents.h"
#include "parser/Statements.h"
#include "scanner/LanguageFacts.h"
#include "scanner/Scanner.h"
#include "types/Scopes.h"
#include "types/TypesUtils.h"

namespace {

std::string_view NameOf(const TSymbolIndex& index, std::int32_t declaration) {
  const TDeclaration* d = index.At(declaration);
  return d && !d->Name.empty() ? d->Name : std::string_view("?");
}

// The flags decide, so a variable must have them set by now. One with both flags counts as a
// parameter, and a kind other than type or function is read as a variable.
TDeclarationRole RoleOf(const TSymbol& symbol) {
  switch (symbol.Kind) {
    case ikType:
      return TDeclarationRole::Type;
    case ikFunction:
      return static_cast<const TFunction&>(symbol).IsNative ? TDeclarationRole::Native : TDeclarationRole::Function;
    default: {
      auto& variable = static_cast<const TVariableSymbol&>(symbol);
      if (variable.Has(vfParameter)) return TDeclarationRole::Parameter;
      if (variable.Has(vfLocal)) return TDeclarationRole::Local;
      return TDeclarationRole::Global;
    }
  }
}

}  // namespace

bool TSymbolIndex::ReturnsNothing(const TDeclaration& function) const {
  const TDeclaration* returns = At(function.Returns);
  return returns && returns->Builtin == btNothing;
}

// `parameters`, when given, gets the byte range of each parameter within the returned text. For
// `function F takes integer a, real b returns nothing` these are 17 to 26 and 28 to 34, ends
// excluded.
std::string DescribeDeclaration(const TSymbolIndex& index, const TDeclaration& d,
                                std::vector<std::pair<std::size_t, std::size_t>>* parameters) {
  std::string text;
  auto word = [&](TTokenKind keyword) { text.append(KeywordText(keyword)).append(" "); };
  const std::string_view name = d.Name.empty() ? std::string_view("?") : d.Name;
  switch (d.Role) {
    case TDeclarationRole::Type: {
      word(ttType);
      text += name;
      // Parents are declared before their types (or built in), so the
      // chain ends; its length is bounded all the same.
      int steps = 0;
      for (const TDeclaration* parent = index.At(d.Extends); parent && steps < 64;
           parent = index.At(parent->Extends), ++steps) {
        text += " ";
        word(ttExtends);
        text += parent->Name.empty() ? std::string_view("?") : parent->Name;
      }
      return text;
    }
    case TDeclarationRole::Function:
    case TDeclarationRole::Native: {
      if (d.Constant) word(ttConstant);
      word(d.Role == TDeclarationRole::Native ? ttNative : ttFunction);
      text.append(name).append(" ");
      word(ttTakes);
      if (d.ParameterCount == 0) text += KeywordText(ttNothing);
      for (std::uint32_t i = 0; i < d.ParameterCount; ++i) {
        if (i) text += ", ";
        const std::size_t start = text.size();
        const std::uint32_t at = d.FirstParameter + i;
        // A parameter that can't be found prints as `?` and still gets its range, so the ranges
        // match ParameterCount.
        const TDeclaration* parameter =
            at < index.Parameters.size() ? index.At(static_cast<std::int32_t>(index.Parameters[at])) : nullptr;
        if (parameter)
          text.append(NameOf(index, parameter->Type)).append(" ").append(parameter->Name);
        else
          text += "?";
        if (parameters) parameters->emplace_back(start, text.size());
      }
      text += " ";
      word(ttReturns);
      return text.append(NameOf(index, d.Returns));
    }
    default:
      if (d.Role == TDeclarationRole::Local) word(ttLocal);
      if (d.Constant) word(ttConstant);
      text.append(NameOf(index, d.Type)).append(" ");
      if (d.Array) word(ttArray);
      return text.append(name);
  }
}

// Gives the slot that holds the symbol, or the free one where it would go, stepping past other
// symbols. The mask needs a size that is a power of two, and the search ends because Set keeps
// half the slots free. Entries are not removed singly, so a free slot proves the symbol absent.
std::size_t TSymbolMap::SlotOf(const TSymbol* symbol) const {
  auto key = reinterpret_cast<std::uintptr_t>(symbol);
  std::size_t mask = Slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>((key >> 3) * 0x9E3779B97F4A7C15ULL >> 20) & mask;
  while (Slots_[slot].first && Slots_[slot].first != symbol) slot = (slot + 1) & mask;
  return slot;
}

std::int64_t TSymbolMap::Find(const TSymbol* symbol) const {
  const auto& entry = Slots_[SlotOf(symbol)];
  return entry.first ? std::int64_t{entry.second} : -1;
}

// A symbol already present gets the new index, which matters when an arena hands a later symbol
// the same address.
void TSymbolMap::Set(const TSymbol* symbol, std::uint32_t index) {
  // With 1024 slots, 512 entries fit and adding one more doubles the table. A slot depends on the
  // table's size, so the entries are placed anew; those inner calls find room and don't grow it
  // again.
  if ((Count_ + 1) * 2 > Slots_.size()) {
    std::vector<std::pair<const TSymbol*, std::uint32_t>> old(Slots_.size() * 2);
    old.swap(Slots_);
    Count_ = 0;
    for (const auto& [key, value] : old)
      if (key) Set(key, value);
  }
  auto& entry = Slots_[SlotOf(symbol)];
  if (!entry.first) ++Count_;
  entry = {symbol, index};
}

// Replaces the content with that of `from`, which must be another map, since the slots are emptied
// before it is read. For a room of 3000 and a smaller `from`, the size goes 1024, 2048, 4096,
// 8192, and a present table of 8192 to 32768 slots is kept.
void TSymbolMap::Assign(const TSymbolMap& from, std::size_t room) {
  std::size_t size = 1024;
  while (size < std::max(room, from.Count_) * 2) size *= 2;
  // A table much larger than needed (a large document checked before a
  // small one) is taken anew rather than emptied whole on every check.
  if (Slots_.size() < size || Slots_.size() > size * 4)
    std::vector<std::pair<const TSymbol*, std::uint32_t>>(size).swap(Slots_);
  else
    std::fill(Slots_.begin(), Slots_.end(), std::pair<const TSymbol*, std::uint32_t>{nullptr, 0});
  Count_ = 0;
  for (const auto& [key, value] : from.Slots_)
    if (key) Set(key, value);
}

void TSymbolMap::Clear() {
  // Not down to zero slots: SlotOf takes the size less one as its mask.
  Slots_.assign(1024, {nullptr, 0});
  Count_ = 0;
}

// Binary search, so Uses must be sorted by file, as Take leaves it. A file without uses gives two
// equal pointers; they hold until Uses changes.
std::pair<const TUse*, const TUse*> TSymbolIndex::UsesOf(std::uint32_t file) const {
  auto first = std::lower_bound(Uses.begin(), Uses.end(), file,
                                [](const TUse& use, std::uint32_t f) { return use.File < f; });
  auto last = std::upper_bound(first, Uses.end(), file,
                               [](std::uint32_t f, const TUse& use) { return f < use.File; });
  return {Uses.data() + (first - Uses.begin()), Uses.data() + (last - Uses.begin())};
}

const TUse* TSymbolIndex::UseAt(std::size_t offset, std::uint32_t file) const {
  auto [first, last] = UsesOf(file);
  const TUse* after =
      std::upper_bound(first, last, offset, [](std::size_t at, const TUse& use) { return at < use.Start; });
  if (after == first) return nullptr;
  const TUse* use = after - 1;
  // The end counts too, so a cursor just behind a name finds it: a use at 10 of length 4 answers
  // for 10 to 14. If another starts at 14, that one wins, being the last to start at or before the
  // offset.
  return offset <= use->Start + use->Length ? use : nullptr;
}

std::int64_t TSymbolIndex::DeclarationAt(std::size_t offset, std::uint32_t target) const {
  if (const TUse* use = UseAt(offset, target)) return use->Declaration;
  for (std::size_t i = 0; i < Declarations.size(); ++i) {
    const TDeclaration& d = Declarations[i];
    if (d.File == target && offset >= d.Start && offset <= d.Start + d.Length) return static_cast<std::int64_t>(i);
  }
  return -1;
}

// A file's number is its position in `texts`. The checker points at this object until the
// destructor puts the previous observer back, so recorders on one checker have to end in reverse
// order.
TSymbolRecorder::TSymbolRecorder(TChecker& checker, std::vector<const char*> texts)
    : Checker_(checker), Previous_(checker.Observer), Texts_(std::move(texts)) {
  checker.Observer = this;
}

TSymbolRecorder::~TSymbolRecorder() { Checker_.Observer = Previous_; }

// Matches the text by address, not content, so Texts_ must hold the very buffers the checker
// reads. The last answer is kept to spare the search for the next name of the same document.
std::uint32_t TSymbolRecorder::FileOfCurrentToken(const TChecker& checker) {
  const TDocumentInfo* document = checker.CurrentToken.Document;
  if (document == LastDocument_) return LastFile_;
  LastDocument_ = document;
  LastFile_ = NoFile;
  for (std::size_t i = 0; i < Texts_.size(); ++i)
    if (document && Texts_[i] == document->Text) LastFile_ = static_cast<std::uint32_t>(i);
  return LastFile_;
}

// File and place stay at their defaults, as no text declares the type. Entering it in Known_ makes
// later lookups find this entry instead of adding another.
std::int32_t TSymbolRecorder::AddBuiltinType(const TSymbol& type) {
  const auto builtin = static_cast<const TTypeSymbol&>(type).Builtin;
  TDeclaration declaration;
  declaration.Name = BuiltinTypeName(builtin);
  declaration.Builtin = builtin;
  auto index = static_cast<std::uint32_t>(Index_.Declarations.size());
  Index_.Declarations.push_back(declaration);
  Known_.Set(&type, index);
  return static_cast<std::int32_t>(index);
}

std::int32_t TSymbolRecorder::TypeIndex(const TSymbol* type) {
  if (!type) return NoDeclaration;
  std::int64_t known = Known_.Find(type);
  if (known >= 0) return static_cast<std::int32_t>(known);
  // A type the check met without reading its name (the `nothing` of
  // `returns nothing`): only a built-in one can be such.
  if (type->Kind != ikType || static_cast<const TTypeSymbol*>(type)->Builtin == btNone) return NoDeclaration;
  return AddBuiltinType(*type);
}

// A variable's type and flags are set right after its name is declared, so
// they are complete by the next name the parser meets; locals must be read
// then, before their function's arena is reused.
void TSymbolRecorder::FinishPendingVariables() {
  for (auto& [symbol, index] : PendingVariables_) {
    const auto& variable = static_cast<const TVariableSymbol&>(*symbol);
    // Before the reference below is taken: TypeIndex may append a declaration and move the whole
    // vector.
    const std::int32_t type = TypeIndex(variable.VarType);
    TDeclaration& declaration = Index_.Declarations[index];
    declaration.Role = RoleOf(variable);
    declaration.Constant = variable.Has(vfConstant);
    declaration.Array = variable.Has(vfArray);
    declaration.Type = type;
  }
  PendingVariables_.clear();
}

void TSymbolRecorder::Declared(const TChecker& checker, TSymbol& symbol) {
  FinishPendingVariables();
  std::uint32_t file = FileOfCurrentToken(checker);
  if (file == NoFile) return;
  TDeclaration declaration;
  declaration.File = file;
  declaration.Start = static_cast<std::uint32_t>(checker.CurrentToken.Start - Texts_[file]);
  declaration.Length = TokenLength(checker.CurrentToken);
  // A view into the file's text, not a copy, so the text has to outlive the index.
  declaration.Name = std::string_view(checker.CurrentToken.Start, declaration.Length);
  if (symbol.Kind == ikVariable && checker.CurrentFunction) {
    std::int64_t container = Known_.Find(checker.CurrentFunction);
    if (container >= 0) declaration.Container = static_cast<std::int32_t>(container);
  }
  // The role of a variable is known only once its flags are set.
  declaration.Role = symbol.Kind == ikType ? TDeclarationRole::Type
                     : symbol.Kind == ikFunction ? TDeclarationRole::Function
                     : checker.CurrentFunction ? TDeclarationRole::Local : TDeclarationRole::Global;
  auto index = static_cast<std::uint32_t>(Index_.Declarations.size());
  Index_.Declarations.push_back(declaration);
  Known_.Set(&symbol, index);
  (symbol.Kind == ikVariable ? PendingVariables_ : PendingOthers_).emplace_back(&symbol, index);
}

void TSymbolRecorder::Resolved(const TChecker& checker, TSymbol& symbol) {
  FinishPendingVariables();
  std::uint32_t file = FileOfCurrentToken(checker);
  if (file == NoFile) return;
  std::int64_t known = Known_.Find(&symbol);
  std::uint32_t index;
  if (known >= 0) {
    index = static_cast<std::uint32_t>(known);
  } else {
    // Only a built-in type has no declaration of its own to be known by.
    if (symbol.Kind != ikType || static_cast<const TTypeSymbol&>(symbol).Builtin == btNone) return;
    index = static_cast<std::uint32_t>(AddBuiltinType(symbol));
  }
  TUse use;
  use.File = file;
  use.Start = static_cast<std::uint32_t>(checker.CurrentToken.Start - Texts_[file]);
  use.Length = TokenLength(checker.CurrentToken);
  use.Declaration = index;
  Index_.Uses.push_back(use);
}

// Functions and types are complete once their file is read: a function's
// header (its parameters' types are the parameters' own), a type's parent.
void TSymbolRecorder::FinishFile() {
  // No further name comes to trigger this for the file's last variable.
  FinishPendingVariables();
  for (auto& [symbol, index] : PendingOthers_) {
    if (symbol->Kind == ikFunction) {
      const auto& function = static_cast<const TFunction&>(*symbol);
      const std::int32_t returns = TypeIndex(function.Header.ReturnType);
      TDeclaration& declaration = Index_.Declarations[index];
      declaration.Role = RoleOf(function);
      declaration.Constant = function.IsConstant;
      declaration.Returns = returns;
      declaration.FirstParameter = static_cast<std::uint32_t>(Index_.Parameters.size());
      const TParameterList& params = function.Header.Params;
      for (std::uint32_t i = 0; i < params.Count; ++i) {
        std::int64_t parameter = params[i] ? Known_.Find(params[i]) : -1;
        if (parameter >= 0) Index_.Parameters.push_back(static_cast<std::uint32_t>(parameter));
      }
      // Counted from what was added, as unknown parameters are skipped: if the list had 7 entries
      // and one of 3 parameters is unknown, the run starts at 7 and the count is 2.
      Index_.Declarations[index].ParameterCount =
          static_cast<std::uint32_t>(Index_.Parameters.size()) - Index_.Declarations[index].FirstParameter;
    } else if (symbol->Kind == ikType) {
      const std::int32_t parent = TypeIndex(static_cast<const TTypeSymbol&>(*symbol).ParentType);
      // A parent is declared before its type, or is built in (and has no
      // parent); anything else is not kept, so that a chain of parents
      // always ends.
      const TDeclaration* known = Index_.At(parent);
      // A built-in parent first met here is appended behind its type, say at 9 for a type at 5, so
      // a test of the index alone would refuse it.
      if (known && (parent < static_cast<std::int32_t>(index) || known->Builtin))
        Index_.Declarations[index].Extends = parent;
    }
  }
  PendingOthers_.clear();
  // A later document may get the same address, so the remembered answer ends with the file.
  LastDocument_ = nullptr;
  LastFile_ = NoFile;
}

// Drops the pending symbols without reading them, so their declarations stay as Declared left
// them, with a provisional role and no types.
void TSymbolRecorder::FinishFailedFile() {
  PendingVariables_.clear();
  PendingOthers_.clear();
  LastDocument_ = nullptr;
  LastFile_ = NoFile;
}

// Takes over the memory of an earlier result, not its content. Sizes are read before the move and
// the clearing, with an eighth to spare: 800 declarations reserve room for 900.
void TSymbolRecorder::Reuse(TSymbolIndex&& last, TSymbolMap&& known) {
  const std::size_t declarations = last.Declarations.size() + last.Declarations.size() / 8;
  const std::size_t parameters = last.Parameters.size() + last.Parameters.size() / 8;
  const std::size_t uses = last.Uses.size() + last.Uses.size() / 8;
  Index_ = std::move(last);
  Index_.Declarations.clear();
  Index_.Parameters.clear();
  Index_.Uses.clear();
  Index_.Declarations.reserve(declarations);
  Index_.Parameters.reserve(parameters);
  Index_.Uses.reserve(uses);
  Known_ = std::move(known);
  Known_.Assign(TSymbolMap(), declarations);
  Reserved_ = declarations;
}

// The pending lists are not part of the state, so it is whole only between files, after
// FinishFile.
TRecordedState TSymbolRecorder::State() const { return {Index_, Known_}; }

// The map is keyed by address, so the symbols of the state must still live where they did. The
// pending lists are left alone and have to be empty by now.
void TSymbolRecorder::Resume(const TRecordedState& state) {
  // Into the room Reuse made, without giving it up.
  Index_.Declarations.assign(state.Index.Declarations.begin(), state.Index.Declarations.end());
  Index_.Parameters.assign(state.Index.Parameters.begin(), state.Index.Parameters.end());
  Index_.Uses.assign(state.Index.Uses.begin(), state.Index.Uses.end());
  Known_.Assign(state.Known, Reserved_);
  LastDocument_ = nullptr;
  LastFile_ = NoFile;
}

// Ends the recording by moving the index out. Variables still pending would go without their
// types, so FinishFile comes first. UsesOf and UseAt rely on the order ensured here.
TSymbolIndex TSymbolRecorder::Take() {
  // Names resolve in the order they are read, so the uses are in order
  // already; sorted only if some were not.
  auto before = [](const TUse& a, const TUse& b) { return a.File != b.File ? a.File < b.File : a.Start < b.Start; };
  if (!std::is_sorted(Index_.Uses.begin(), Index_.Uses.end(), before))
    std::stable_sort(Index_.Uses.begin(), Index_.Uses.end(), before);
  return std::move(Index_);
}
