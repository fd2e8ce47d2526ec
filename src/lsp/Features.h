// The answers the server gives about a checked document, as protocol JSON:
// its diagnostics, the declaration of a name, hover text and the outline.
#pragma once

#include <nlohmann/json.hpp>

#include "check/Check.h"
#include "lsp/Workspace.h"

using TJson = nlohmann::json;

TJson PositionJson(const TLineIndex& lines, std::size_t offset, TPositionEncoding encoding);
TJson RangeJson(const TLineIndex& lines, std::size_t start, std::size_t end, TPositionEncoding encoding);

// The publishDiagnostics entries of a checked file (while its text is alive).
TJson DiagnosticsJson(const TFileReport& file, const TLineIndex& lines, TPositionEncoding encoding);

// Answers to the requests at a position of a checked document; null where
// nothing is named there.
TJson DefinitionJson(const TOpenDocument& document, TPosition position, TPositionEncoding encoding);
TJson HoverJson(const TOpenDocument& document, TPosition position, TPositionEncoding encoding);
TJson DocumentSymbolsJson(const TOpenDocument& document, TPositionEncoding encoding);
