// The formatting requests: textDocument/formatting, rangeFormatting and
// onTypeFormatting, answered from the document's text as the editor holds
// it, formatted as `vorlane format` formats the file (the project's
// [format] settings, never the editor's tab options, so that the editor
// and the command line agree): one edit per line that changes, within the
// lines asked for.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "documents/Language.h"
#include "format/FormatStyle.h"
#include "lsp/Positions.h"

using TJson = nlohmann::json;

// The lines of the text whose edits are wanted: [First, Last].
struct TLineRange {
  std::uint32_t First = 0;
  std::uint32_t Last = UINT32_MAX;
};

// The TextEdit list that formats the text's lines in `range`; false, with
// the line that says why in `refusal` ("NAME:LINE: not formatted: ...", in
// the language given), when the text is not formatted.
bool FormattingEdits(const std::string& name, const std::string& text, const TLineIndex& lines, const TFormatStyle& style, TLineRange range,
                     TPositionEncoding encoding, const TLanguage& language, TJson& edits, std::string& refusal);
