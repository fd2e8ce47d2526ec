// war3map.wts, the map's trigger strings, read by the game's rules: blocks
// "STRING n", then "{", the text's lines, and "}", each on a line of its own
// (a line ends with a line feed, a carriage return or both; a byte-order
// mark before the first is skipped). The first definition of a number wins;
// the number may have leading zeros, and what follows its digits is
// ignored; a negative number makes the block define nothing, and "STRING"
// followed by anything else (no digits) defines string 0. "STRING" starts
// a block only as a word of its own at the start of a line. Lines outside
// blocks (comments, blank lines) are passed over, and so are the
// lines between "STRING n" and "{" ("// ..." comments); a line starting
// with "{" opens the text, one starting with "}" closes it. A zero byte ends
// the file's text.
//
// A script, war3map.w3i or an object file refers to string n as
// "TRIGSTR_n": the prefix in capitals, then digits (leading zeros allowed,
// what follows them ignored); no digits, or a minus sign, mean string 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Numbers past this one count as this one, in the file and in references.
inline constexpr std::uint32_t LargestTriggerString = UINT32_MAX;

class TTriggerStrings {
 public:
  bool Defines(std::uint32_t number) const { return Find(number) != nullptr; }
  // The string's text, when it was kept (ReadTriggerStrings with texts).
  std::optional<std::string_view> Text(std::uint32_t number) const;
  std::size_t Count() const { return Entries_.size(); }
  bool HasTexts() const { return HasTexts_; }
  // Every number defined, in increasing order.
  std::vector<std::uint32_t> Numbers() const;

 private:
  friend TTriggerStrings ReadTriggerStrings(std::string_view bytes, bool keepTexts, bool* partial);
  struct TEntry {
    std::uint32_t Number;
    std::uint32_t Offset, Size;  // in Texts_
  };
  const TEntry* Find(std::uint32_t number) const;
  std::vector<TEntry> Entries_;  // by number, one each
  std::string Texts_;            // the kept texts, one after the other
  bool HasTexts_ = false;
};

// Reads the file's bytes; with `keepTexts` the strings' texts too (the
// lines between the braces, their line breaks as the file has them, without
// the one before "}"). TMapDataError for a block that the file ends in
// ("{" or "}" missing).
// With `partial`, the bytes may be only the start of the file: the blocks
// before the first one they end in are read, and *partial says whether
// more of the file could define more strings (no zero byte ended the text).
TTriggerStrings ReadTriggerStrings(std::string_view bytes, bool keepTexts, bool* partial = nullptr);

// The number a "TRIGSTR_" reference stands for, or none when the text does
// not start with "TRIGSTR_".
std::optional<std::uint32_t> TriggerStringReference(std::string_view text);
