#include "lsp/Features.h"

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Positions.h"
#include "lsp/RuleDocFiles.h"

namespace {

// Severities, diagnostic tags and symbol kinds as the protocol numbers them.
constexpr int SeverityError = 1;
constexpr int SeverityWarning = 2;
constexpr int TagUnnecessary = 1;
constexpr int SymbolKindFunction = 12;
constexpr int SymbolKindVariable = 13;
constexpr int SymbolKindConstant = 14;
constexpr int SymbolKindClass = 5;

std::uint32_t TargetOf(const TOpenDocument& document) {
  return document.RunFiles.empty() ? NoFile : static_cast<std::uint32_t>(document.RunFiles.size() - 1);
}

// The declaration named at a position of the document, or null.
const TDeclaration* DeclarationAt(const TOpenDocument& document, TPosition position, TPositionEncoding encoding,
                                  std::size_t& useStart, std::size_t& useEnd) {
  std::uint32_t target = TargetOf(document);
  if (target == NoFile) return nullptr;
  const TLineIndex& lines = *document.RunFiles[target].Lines;
  std::size_t offset = lines.OffsetOf(position, encoding);
  std::int64_t index = document.Symbols.DeclarationAt(offset, target);
  if (index < 0) return nullptr;
  const TDeclaration& declaration = document.Symbols.Declarations[static_cast<std::size_t>(index)];
  // The range of the name under the cursor.
  useStart = offset;
  useEnd = offset;
  for (const TUse& use : document.Symbols.Uses)
    if (offset >= use.Start && offset <= use.Start + use.Length) useStart = use.Start, useEnd = use.Start + use.Length;
  if (useStart == useEnd && declaration.File == target) {
    useStart = declaration.Start;
    useEnd = declaration.Start + declaration.Length;
  }
  return &declaration;
}

int SymbolKindOf(const TDeclaration& declaration) {
  switch (declaration.Role) {
    case TDeclarationRole::Type:
      return SymbolKindClass;
    case TDeclarationRole::Function:
    case TDeclarationRole::Native:
      return SymbolKindFunction;
    default:
      return declaration.Detail.rfind("constant ", 0) == 0 ? SymbolKindConstant : SymbolKindVariable;
  }
}

TJson SymbolJson(const TDeclaration& declaration, const TLineIndex& lines, std::size_t rangeEnd,
                 TPositionEncoding encoding) {
  std::uint32_t line = lines.LineOf(declaration.Start);
  TJson symbol = {
      {"name", declaration.Name.empty() ? std::string("?") : declaration.Name},
      {"detail", declaration.Detail},
      {"kind", SymbolKindOf(declaration)},
      {"range", RangeJson(lines, lines.LineStart(line), std::max(rangeEnd, declaration.Start + declaration.Length),
                          encoding)},
      {"selectionRange", RangeJson(lines, declaration.Start, declaration.Start + declaration.Length, encoding)},
  };
  return symbol;
}

}  // namespace

TJson PositionJson(const TLineIndex& lines, std::size_t offset, TPositionEncoding encoding) {
  TPosition position = lines.PositionOf(offset, encoding);
  return {{"line", position.Line}, {"character", position.Character}};
}

TJson RangeJson(const TLineIndex& lines, std::size_t start, std::size_t end, TPositionEncoding encoding) {
  return {{"start", PositionJson(lines, start, encoding)}, {"end", PositionJson(lines, end, encoding)}};
}

TJson DiagnosticsJson(const TFileReport& file, const TLineIndex& lines, TPositionEncoding encoding) {
  TJson list = TJson::array();
  auto add = [&](std::size_t start, std::size_t end, std::string_view code, std::string message) -> TJson& {
    list.push_back({{"range", RangeJson(lines, start, end, encoding)},
                    {"severity", SeverityError},
                    {"source", "vorlane"},
                    {"code", code},
                    {"message", std::move(message)}});
    return list.back();
  };
  if (file.Failure) {
    // A failure has a line and no column: the whole line.
    std::uint64_t line = file.Failure->Line ? file.Failure->Line - 1 : 0;
    auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(line, lines.LineCount() - 1));
    add(lines.LineStart(last), lines.LineEnd(last), file.Failure->Kind, std::string(file.Failure->Message));
    return list;
  }
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    TTextRange range = DiagnosticRange(*error, file.Text.data());
    TJson& diagnostic = add(range.StartOffset, range.EndOffset, DiagnosticCode(error->Kind), ErrorMessage(*error));
    if (error->Severity == TSeverity::Warning) diagnostic["severity"] = SeverityWarning;
    if (DiagnosticKindInfo(error->Kind).Unnecessary) diagnostic["tags"] = {TagUnnecessary};
    std::string documentation = RuleDocumentUri(DiagnosticCode(error->Kind));
    if (!documentation.empty()) diagnostic["codeDescription"] = {{"href", documentation}};
  }
  return list;
}

TJson DefinitionJson(const TOpenDocument& document, TPosition position, TPositionEncoding encoding) {
  std::size_t useStart, useEnd;
  const TDeclaration* declaration = DeclarationAt(document, position, encoding, useStart, useEnd);
  if (!declaration || declaration->File == NoFile) return nullptr;
  const TRunFile& file = document.RunFiles[declaration->File];
  return {{"uri", file.Uri},
          {"range", RangeJson(*file.Lines, declaration->Start, declaration->Start + declaration->Length, encoding)}};
}

TJson HoverJson(const TOpenDocument& document, TPosition position, TPositionEncoding encoding) {
  std::size_t useStart, useEnd;
  const TDeclaration* declaration = DeclarationAt(document, position, encoding, useStart, useEnd);
  if (!declaration) return nullptr;
  const TLineIndex& lines = *document.RunFiles[TargetOf(document)].Lines;
  return {{"contents", {{"kind", "markdown"}, {"value", "```jass\n" + declaration->Detail + "\n```"}}},
          {"range", RangeJson(lines, useStart, useEnd, encoding)}};
}

TJson DocumentSymbolsJson(const TOpenDocument& document, TPositionEncoding encoding) {
  TJson symbols = TJson::array();
  std::uint32_t target = TargetOf(document);
  if (target == NoFile) return symbols;
  const TLineIndex& lines = *document.RunFiles[target].Lines;
  const std::vector<TDeclaration>& all = document.Symbols.Declarations;
  // Top-level declarations in text order; a function's range runs to the
  // line before the next top-level declaration.
  std::vector<std::size_t> top;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].File == target && all[i].Container < 0) top.push_back(i);
  for (std::size_t k = 0; k < top.size(); ++k) {
    const TDeclaration& declaration = all[top[k]];
    std::size_t end = lines.LineEnd(lines.LineOf(declaration.Start));
    if (declaration.Role == TDeclarationRole::Function) {
      std::uint32_t nextLine = k + 1 < top.size() ? lines.LineOf(all[top[k + 1]].Start) : lines.LineCount();
      std::uint32_t lastLine = nextLine > lines.LineOf(declaration.Start) + 1 ? nextLine - 1 : lines.LineOf(declaration.Start);
      end = lines.LineEnd(lastLine);
    }
    TJson symbol = SymbolJson(declaration, lines, end, encoding);
    TJson children = TJson::array();
    // A function's parameters and locals are declared right after it.
    std::size_t after = k + 1 < top.size() ? top[k + 1] : all.size();
    for (std::size_t i = top[k] + 1; i < after; ++i)
      if (all[i].Container == static_cast<std::int32_t>(top[k]))
        children.push_back(SymbolJson(all[i], lines, lines.LineEnd(lines.LineOf(all[i].Start)), encoding));
    if (!children.empty()) symbol["children"] = std::move(children);
    symbols.push_back(std::move(symbol));
  }
  return symbols;
}
