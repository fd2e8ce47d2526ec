// The shape of a document for the editor: folding ranges of its blocks and
// comment runs, and semantic tokens that tell what each name is.
#pragma once

#include <nlohmann/json.hpp>

#include "lsp/TargetView.h"

using TJson = nlohmann::json;

// Functions, globals blocks, each branch of an if chain, loops, and runs
// of comment lines; a block's closing line stays visible. The byte after
// the text must be a zero byte (a std::string's is).
TJson FoldingRangesJson(std::string_view text, const TLineIndex& lines);

// The legend the server announces: token types and modifiers.
TJson SemanticTokensLegend();
// The names of text[from, to) as relative semantic tokens: the result's
// JSON text.
std::string SemanticTokensText(const TTargetView& view, std::size_t from, std::size_t to, TPositionEncoding encoding);
