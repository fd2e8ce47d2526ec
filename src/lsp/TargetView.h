// The checked document as the editor features read it: its place in the
// last run (the last input, after its natives), its text and line index.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lsp/Workspace.h"

struct TTargetView {
  const TOpenDocument& Document;
  std::uint32_t Target;
  std::string_view Text;
  const TLineIndex& Lines;

  const TSymbolIndex& Symbols() const { return Document.Symbols; }
  const TDeclaration& Declaration(std::size_t index) const { return Document.Symbols.Declarations[index]; }
  // The text of a run file, empty for none.
  std::string_view FileText(std::uint32_t file) const {
    return file < Document.RunFiles.size() && Document.RunFiles[file].Text ? std::string_view(*Document.RunFiles[file].Text)
                                                                          : std::string_view();
  }
};

// None when the document was not checked (not a script).
inline std::optional<TTargetView> ViewOf(const TOpenDocument& document) {
  if (document.RunFiles.empty()) return std::nullopt;
  const TRunFile& file = document.RunFiles.back();
  return TTargetView{document, static_cast<std::uint32_t>(document.RunFiles.size() - 1), *file.Text, *file.Lines};
}

// The `//` comment lines right above a declaration's line (none when a
// blank or code line is in between), without their slashes, one per line.
std::string CommentsAbove(std::string_view text, const TLineIndex& lines, std::size_t declarationStart);
