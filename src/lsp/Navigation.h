// The answers that follow a name over the documents: its references, its
// highlights in one document, renaming it, and the workspace's symbols.
#pragma once

#include <map>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "lsp/TargetView.h"

using TJson = nlohmann::json;
using TDocuments = std::map<std::string, TOpenDocument>;

// Every use of the name at `offset` in the document's run (the document and
// the natives files checked before it) and in the other open documents
// that see the same declaration; null where no name is.
TJson ReferencesJson(const TDocuments& documents, const TTargetView& view, std::size_t offset,
                     bool includeDeclaration, TPositionEncoding encoding);
// The uses and declaration of that name in the document itself, its
// declaration and the targets of `set` as writes.
TJson DocumentHighlightsJson(const TTargetView& view, std::size_t offset, TPositionEncoding encoding);

// A rename that cannot be made, with the reason the user is shown.
struct TRenameRefusal {
  std::string Message;
};
// The range of the name at `offset` and its text, or null where no name
// is, or a refusal.
std::variant<TJson, TRenameRefusal> PrepareRename(const TTargetView& view, std::size_t offset,
                                                  bool documentIsNatives, TPositionEncoding encoding);
// The workspace edit that renames the name at `offset` everywhere, or a
// refusal.
std::variant<TJson, TRenameRefusal> Rename(const TDocuments& documents, const TTargetView& view, std::size_t offset,
                                           const std::string& newName, bool documentIsNatives,
                                           TPositionEncoding encoding);

// The global declarations of the open documents and their natives whose
// names match the query (its letters in order, the first one first).
TJson WorkspaceSymbolsJson(const TDocuments& documents, const std::string& query, TPositionEncoding encoding);
