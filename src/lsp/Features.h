// The answers the server gives about a checked document, as protocol JSON:
// its diagnostics, the declaration of a name, hover text and the outline.
#pragma once

#include <nlohmann/json.hpp>

#include "check/Check.h"
#include "lsp/Workspace.h"
#include "report/MergedReport.h"

using TJson = nlohmann::json;

// Plain text as markdown that shows every line as written: characters that
// markdown would read as markup are escaped, and lines are kept apart.
std::string MarkdownLines(const std::string& text);

TJson PositionJson(const TLineIndex& lines, std::size_t offset, TPositionEncoding encoding);
TJson RangeJson(const TLineIndex& lines, std::size_t start, std::size_t end, TPositionEncoding encoding);

// The publishDiagnostics entries of a checked file (while its text is alive),
// their messages in the language given. `stored` receives them as byte ranges.
TJson DiagnosticsJson(const TFileReport& file, const TLineIndex& lines, TPositionEncoding encoding,
                      std::vector<TStoredDiagnostic>* stored = nullptr, const TLanguage& language = English());

// A checked file's report kept to be merged with its reports for other
// targets of the project (its diagnostics, its failure), messages in the
// language given.
TRecordedFile RecordFile(const TFileReport& file, const TLanguage& language);
// The publishDiagnostics entries of a file's reports for several targets,
// merged as the command line merges them: a diagnostic every target gives
// once, as it is; one of some targets with their names after its message
// (" [on classic]").
TJson MergedDiagnosticsJson(const TMergedFile& file, const std::vector<std::string>& targets, const TLineIndex& lines,
                            TPositionEncoding encoding, std::vector<TStoredDiagnostic>* stored,
                            const TLanguage& language);

// Answers to the requests at a position of a checked document; null where
// nothing is named there.
TJson DefinitionJson(const TOpenDocument& document, TPosition position, TPositionEncoding encoding);
TJson HoverJson(const TOpenDocument& document, TPosition position, TPositionEncoding encoding);
// The outline: a tree of the global declarations with each function's
// parameters and (up to a limit) locals when the client shows trees, else a
// flat list of the global declarations.
TJson DocumentSymbolsJson(const TOpenDocument& document, TPositionEncoding encoding, bool hierarchical);
// The protocol's symbol kind of a declaration (the outline's, the workspace symbols').
int SymbolKindOf(const TDeclaration& declaration);
