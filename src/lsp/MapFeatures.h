// What the editor shows of a map's data in the map's script: hover on a raw
// id of an object the map defines (its kind, its name, whether it is new
// and what it is based on) or on a "TRIGSTR_n" string (the string's text),
// and completion inside a raw id (the map's own object ids, each with its
// name). The literal at the cursor is found first (MapLiteralAt), with the
// checker's own scanner, so that the map's data is read only for a cursor
// on a literal.
#pragma once

#include <cstddef>
#include <optional>

#include <nlohmann/json.hpp>

#include "lsp/TargetView.h"
#include "mapdata/MapFacts.h"

using TJson = nlohmann::json;

// A raw id or string literal of the text, with where its content lies
// (between its quotes; the closing one may be missing).
struct TMapLiteral {
  bool RawId = false;   // else a string
  std::size_t Start = 0, End = 0;  // the token
  std::size_t ContentEnd = 0;      // before its closing quote, or its end when it has none
  bool Closed = false;
};

// The literal the cursor is on (hover: `completing` false) or inside
// (completion: after its opening quote, up to its closing one, or its end
// when it is not closed); none elsewhere.
std::optional<TMapLiteral> MapLiteralAt(const TTargetView& view, std::size_t offset, bool completing);

// The facts hover and completion read (object names, the strings' texts).
inline constexpr unsigned MapFeatureParts = MapObjectNamesPart | MapStringTextsPart;

// Hover on the literal: the object the map's data defines under a raw id,
// or the text of the trigger string a "TRIGSTR_n" string names; null when
// the map defines none (or its data cannot be read).
TJson MapHoverJson(const TTargetView& view, const TMapLiteral& literal, const TMapFacts& facts,
                   TPositionEncoding encoding, const TLanguage& language);

// The completion list inside a raw id: the map's own objects (the new
// objects of its object files, and the ids of the editor's custom shape in
// its object tables) whose ids start with what is typed after the quote,
// in any case; each replaces the id's text and closes the quote.
TJson MapCompletionJson(const TTargetView& view, const TMapLiteral& literal, std::size_t offset,
                        const TMapFacts& facts, TPositionEncoding encoding, const TLanguage& language);

// What the map's data says of an object, in a line: "ability, custom, based
// on 'AHfs'".
std::string DescribeMapObject(const TMapObject& object, const TLanguage& language);
