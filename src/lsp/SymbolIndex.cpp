#include "lsp/SymbolIndex.h"

#include <algorithm>

#include "check/Checker.h"
#include "documents/Documents.h"
#include "parser/Statements.h"
#include "scanner/Scanner.h"
#include "types/Scopes.h"
#include "types/TypesUtils.h"

namespace {

std::string NameOf(const TSymbol* symbol) { return symbol && symbol->Name ? symbol->Name : "?"; }

std::string DescribeType(const TTypeSymbol& type) {
  std::string text = "type " + NameOf(&type);
  int steps = 0;
  for (const TTypeSymbol* parent = type.ParentType; parent && steps < 64; parent = parent->ParentType, ++steps)
    text += " extends " + NameOf(parent);
  return text;
}

std::string DescribeVariable(const TVariableSymbol& variable) {
  std::string text;
  if (variable.Has(vfLocal)) text = "local ";
  if (variable.Has(vfConstant)) text += "constant ";
  text += NameOf(variable.VarType) + " ";
  if (variable.Has(vfArray)) text += "array ";
  return text + NameOf(&variable);
}

std::string DescribeFunction(const TFunction& function) {
  std::string text = function.IsConstant ? "constant " : "";
  text += function.IsNative ? "native " : "function ";
  text += NameOf(&function) + " takes ";
  const TParameterList& params = function.Header.Params;
  if (params.Count == 0) text += "nothing";
  for (std::uint32_t i = 0; i < params.Count; ++i) {
    if (i) text += ", ";
    const TVariableSymbol* param = params[i];
    text += param ? NameOf(param->VarType) + " " + NameOf(param) : "?";
  }
  return text + " returns " + NameOf(function.Header.ReturnType);
}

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

void TSymbolMap::Set(const TSymbol* symbol, std::uint32_t index) {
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
  Slots_.assign(1024, {nullptr, 0});
  Count_ = 0;
}

std::string DescribeSymbol(const TSymbol& symbol) {
  switch (symbol.Kind) {
    case ikType:
      return DescribeType(static_cast<const TTypeSymbol&>(symbol));
    case ikVariable:
      return DescribeVariable(static_cast<const TVariableSymbol&>(symbol));
    case ikFunction:
      return DescribeFunction(static_cast<const TFunction&>(symbol));
    default:
      return NameOf(&symbol);
  }
}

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

TSymbolRecorder::TSymbolRecorder(TChecker& checker, std::vector<const char*> texts)
    : Checker_(checker), Previous_(checker.Observer), Texts_(std::move(texts)) {
  checker.Observer = this;
}

TSymbolRecorder::~TSymbolRecorder() { Checker_.Observer = Previous_; }

std::uint32_t TSymbolRecorder::FileOfCurrentToken(const TChecker& checker) {
  const TDocumentInfo* document = checker.CurrentToken.Document;
  if (document == LastDocument_) return LastFile_;
  LastDocument_ = document;
  LastFile_ = NoFile;
  for (std::size_t i = 0; i < Texts_.size(); ++i)
    if (document && Texts_[i] == document->Text) LastFile_ = static_cast<std::uint32_t>(i);
  return LastFile_;
}

// A variable's type and flags are set right after its name is declared, so
// they are complete by the next name the parser meets; locals must be read
// then, before their function's arena is reused.
void TSymbolRecorder::FinishPendingVariables() {
  for (auto& [symbol, index] : PendingVariables_) {
    Index_.Declarations[index].Detail = DescribeSymbol(*symbol);
    Index_.Declarations[index].Role = RoleOf(*symbol);
  }
  PendingVariables_.clear();
}

void TSymbolRecorder::Declared(const TChecker& checker, TSymbol& symbol) {
  TSymbolRecorder& self = *this;
  self.FinishPendingVariables();
  std::uint32_t file = self.FileOfCurrentToken(checker);
  if (file == NoFile) return;
  TDeclaration declaration;
  declaration.File = file;
  declaration.Start = static_cast<std::size_t>(checker.CurrentToken.Start - self.Texts_[file]);
  declaration.Length = TokenLength(checker.CurrentToken);
  declaration.Name.assign(checker.CurrentToken.Start, declaration.Length);
  if (symbol.Kind == ikVariable && checker.CurrentFunction) {
    std::int64_t container = self.Known_.Find(checker.CurrentFunction);
    if (container >= 0) declaration.Container = static_cast<std::int32_t>(container);
  }
  // The role of a variable is known only once its flags are set.
  declaration.Role = symbol.Kind == ikType ? TDeclarationRole::Type
                     : symbol.Kind == ikFunction ? TDeclarationRole::Function
                     : checker.CurrentFunction ? TDeclarationRole::Local : TDeclarationRole::Global;
  auto index = static_cast<std::uint32_t>(self.Index_.Declarations.size());
  self.Index_.Declarations.push_back(std::move(declaration));
  self.Known_.Set(&symbol, index);
  (symbol.Kind == ikVariable ? self.PendingVariables_ : self.PendingOthers_).emplace_back(&symbol, index);
}

void TSymbolRecorder::Resolved(const TChecker& checker, TSymbol& symbol) {
  TSymbolRecorder& self = *this;
  self.FinishPendingVariables();
  std::uint32_t file = self.FileOfCurrentToken(checker);
  if (file == NoFile) return;
  std::int64_t known = self.Known_.Find(&symbol);
  std::uint32_t index;
  if (known >= 0) {
    index = static_cast<std::uint32_t>(known);
  } else {
    // A built-in type: described, with no place of its own.
    TDeclaration declaration;
    declaration.Name = NameOf(&symbol);
    declaration.Role = RoleOf(symbol);
    declaration.Detail = DescribeSymbol(symbol);
    index = static_cast<std::uint32_t>(self.Index_.Declarations.size());
    self.Index_.Declarations.push_back(std::move(declaration));
    self.Known_.Set(&symbol, index);
  }
  TUse use;
  use.File = file;
  use.Start = static_cast<std::size_t>(checker.CurrentToken.Start - self.Texts_[file]);
  use.Length = TokenLength(checker.CurrentToken);
  use.Declaration = index;
  self.Index_.Uses.push_back(use);
}

void TSymbolRecorder::FinishFile() {
  FinishPendingVariables();
  for (auto& [symbol, index] : PendingOthers_) {
    TDeclaration& declaration = Index_.Declarations[index];
    declaration.Detail = DescribeSymbol(*symbol);
    declaration.Role = RoleOf(*symbol);
  }
  PendingOthers_.clear();
  LastDocument_ = nullptr;
  LastFile_ = NoFile;
}

void TSymbolRecorder::FinishFailedFile() {
  PendingVariables_.clear();
  PendingOthers_.clear();
  LastDocument_ = nullptr;
  LastFile_ = NoFile;
}

void TSymbolRecorder::Reuse(TSymbolIndex&& last, TSymbolMap&& known) {
  const std::size_t declarations = last.Declarations.size() + last.Declarations.size() / 8;
  const std::size_t uses = last.Uses.size() + last.Uses.size() / 8;
  Index_ = std::move(last);
  Index_.Declarations.clear();
  Index_.Uses.clear();
  Index_.Declarations.reserve(declarations);
  Index_.Uses.reserve(uses);
  Known_ = std::move(known);
  Known_.Assign(TSymbolMap(), declarations);
  Reserved_ = declarations;
}

TRecordedState TSymbolRecorder::State() const { return {Index_, Known_}; }

void TSymbolRecorder::Resume(const TRecordedState& state) {
  // Into the room Reuse made, without giving it up.
  Index_.Declarations.assign(state.Index.Declarations.begin(), state.Index.Declarations.end());
  Index_.Uses.assign(state.Index.Uses.begin(), state.Index.Uses.end());
  Known_.Assign(state.Known, Reserved_);
  LastDocument_ = nullptr;
  LastFile_ = NoFile;
}

TSymbolIndex TSymbolRecorder::Take() {
  // Names resolve in the order they are read, so the uses are in order
  // already; sorted only if some were not.
  auto before = [](const TUse& a, const TUse& b) { return a.File != b.File ? a.File < b.File : a.Start < b.Start; };
  if (!std::is_sorted(Index_.Uses.begin(), Index_.Uses.end(), before))
    std::stable_sort(Index_.Uses.begin(), Index_.Uses.end(), before);
  return std::move(Index_);
}
