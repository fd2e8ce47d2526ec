// The shape of a document for the editor: folding ranges of its blocks and
// comment runs, and semantic tokens that tell what each name is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/TargetView.h"

using TJson = nlohmann::json;

// Functions, globals blocks, each branch of an if chain, loops, and runs
// of comment lines; a block's closing line stays visible. The byte after
// the text must be a zero byte (a std::string's is).
TJson FoldingRangesJson(std::string_view text, const TLineIndex& lines);

// The legend the server announces: token types and modifiers.
TJson SemanticTokensLegend();
// The names of text[from, to) as relative semantic tokens: five numbers a
// token (line and start from the token before, length, type, modifiers).
std::vector<std::uint32_t> SemanticTokensData(const TTargetView& view, std::size_t from, std::size_t to,
                                              TPositionEncoding encoding);
// A result's JSON text: the numbers, with the id the next delta names it by
// when there is one.
std::string SemanticTokensText(const std::vector<std::uint32_t>& data, std::string_view resultId = {});
// A delta's JSON text: the edit that makes `before` into `after`, the
// numbers between their longest common start and end (whole tokens), so that
// a keystroke in a large map sends the few tokens around it.
std::string SemanticTokensDeltaText(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after,
                                    std::string_view resultId);
