// The layout `vorlane format` gives a script: the house style of the game's
// own library by default, with the few settings a project may change
// (`[format]` in vorlane.toml, project/ProjectFile.h).
#pragma once

#include <cstdint>

struct TFormatStyle {
  // Columns per block level, and the tab stops of the text read (a tab in
  // the original advances to the next multiple of this).
  std::uint32_t IndentWidth = 4;
  // Indent with one tab per level instead of IndentWidth spaces.
  bool Tabs = false;
  // Keep a run of trailing comments that stand in one column in that column.
  bool AlignTrailingComments = true;
  // Keep tokens that stand in one column on neighbouring lines (names and
  // `=` of declarations laid out as a table) in that column.
  bool AlignColumns = true;
  // Make a run of blank lines one blank line: the only setting that removes
  // lines.
  bool CollapseBlankLines = false;
};

inline constexpr std::uint32_t MinIndentWidth = 1;
inline constexpr std::uint32_t MaxIndentWidth = 16;
