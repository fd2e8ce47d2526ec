// What a diagnostic can suggest, found while the check runs (locals are
// visible only then): for an undeclared name, the nearest declared name of
// a kind that fits where it stands; for a type mismatch between built-in
// types, the conversion native that mends it (I2S, R2I, ...).
//
// The nearest name is the one whose text differs least from the undeclared
// one: a name that differs only in case comes first, then the smallest edit
// distance (insertions, deletions, substitutions and swaps of two
// neighbouring bytes, letters compared without regard to case), at most 1
// for a name of 3 to 5 bytes, 2 for 6 to 9 bytes and 3 from 10 bytes on
// (names of 1 or 2 bytes only by case); ties go to the distance with case,
// then to a local or parameter, a global of the file, then an earlier file's
// name, then to the name that sorts first. The answer never depends on the
// order of the name table.
//
// Nothing is suggested in a script that no natives precede (almost every
// undeclared name is then a native not given). Nothing is looked for
// unless an undeclared name is reported, so a clean check pays nothing. The candidates are gathered once per document, when
// the first undeclared name is reported (the finished files' names, the
// built-in types), and then as the document and the function being read
// declare more; each distinct undeclared name keeps its answer and looks
// only at the names declared since it was last asked. The work of a
// document is bounded (MaxSuggestionWork steps): past it, names that were
// not looked for before get no suggestion, so that a script of a million
// distinct undeclared names is checked in linear time. (The budget is the
// state's Budget, MaxSuggestionWork unless a test sets a smaller one.)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "types/Scopes.h"

// Names longer than this are neither looked for nor suggested.
inline constexpr std::uint32_t MaxSuggestedLength = 255;
// The steps (candidates looked at, cells of the distance tables) a document
// may spend on suggestions.
inline constexpr std::uint64_t MaxSuggestionWork = std::uint64_t{1} << 24;

// The most edits a suggestion may be from a name of `length` bytes; 0 allows
// only a difference of case.
constexpr std::uint32_t SuggestionDistanceLimit(std::uint32_t length) {
  return length < 3 ? 0 : length < 6 ? 1 : length < 10 ? 2 : 3;
}

// The edit distance between two texts (optimal string alignment: each
// insertion, deletion, substitution or swap of neighbouring bytes counts
// one), letters compared without regard to case when `foldCase`; any
// distance above `limit` answers limit + 1. `work` counts the cells of the
// table computed.
std::uint32_t BoundedEditDistance(std::string_view a, std::string_view b, std::uint32_t limit, bool foldCase,
                                  std::uint64_t& work);

// The conversion natives a type mismatch may suggest, by number (a
// diagnostic's Conversion; 0 is none).
struct TConversionNative {
  std::string_view Name;  // "I2S"
  TBuiltinType From;      // the built-in root of the value (its constant form counts too)
  TBuiltinType To;        // the root of the type required
};
inline constexpr TConversionNative ConversionNatives[] = {
    {"", btNone, btNone},
    {"I2S", btInteger, btString},
    {"R2S", btReal, btString},
    {"R2I", btReal, btInteger},
    {"S2I", btString, btInteger},
    {"S2R", btString, btReal},
};
inline constexpr std::size_t ConversionNativeCount = sizeof ConversionNatives / sizeof ConversionNatives[0];

// Where a suggestion came from, in the order ties are broken.
enum class TCandidateSource : std::uint8_t { Local, Document, Finished };

struct TSuggestionCandidate {
  const TSymbol* Symbol;
  std::string_view Name;
  std::uint64_t Letters;  // LettersOf(Name)
};

// Which bytes a text holds, letters without regard to case, one bit per
// class of bytes: an edit changes at most two bits, so two texts whose
// classes differ in more than twice the limit are not compared further.
std::uint64_t LettersOf(std::string_view text);

// The best candidate found so far for one undeclared name, by rank.
struct TSuggestionBest {
  const TSymbol* Symbol = nullptr;
  std::string_view Name;
  std::uint32_t Folded = 0;  // the distance without regard to case
  std::uint32_t Exact = 0;   // the distance with it
  TCandidateSource Source = TCandidateSource::Finished;
};

// What one undeclared name (for one fitting kind) has looked at so far.
struct TSuggestionEntry {
  TSuggestionBest Finished, Document, Local;
  bool FinishedDone = false;
  bool OutOfWork = false;  // the budget ran out while it was looked for: no answer
  // How far each length's list of the document's names was looked through,
  // from length - limit to length + limit.
  std::array<std::uint32_t, 7> DocumentSeen{};
  const TScope* LocalsOf = nullptr;
  std::uint32_t LocalsSeen = 0;
};

// A checker's state for suggestions (part of check/Checker.h's state): the
// candidates of the document being checked and the answers given in it.
// Forgotten when a document begins (Ready false), rebuilt when first needed.
struct TSuggestionState {
  bool Ready = false;
  std::uint64_t Work = 0;
  std::uint64_t Budget = MaxSuggestionWork;  // the work a document may spend
  // Whether a file before the document declares a native. Without one
  // nothing is suggested: nearly every undeclared name is then a name of
  // the natives not given (which the natives hint says), and the nearest
  // declared name would lead astray.
  bool NativesSeen = false;
  // Names of the finished files and the built-in types, by length.
  std::vector<TSuggestionCandidate> Finished;
  std::vector<std::uint32_t> FinishedStart;  // MaxSuggestedLength + 2 offsets into Finished
  // The document's own global names by length, in the order they were met,
  // and the tail of each of its buckets that has been taken in.
  std::vector<std::vector<TSuggestionCandidate>> Document;
  std::array<const TSymbol*, BucketCount> DocumentTails{};
  TArena::TMark DocumentArenaAt{};  // the symbol arena when they were last taken in
  // The locals and parameters of the function being read (its scope).
  const TScope* LocalsOf = nullptr;
  std::vector<TSuggestionCandidate> Locals;
  std::array<const TSymbol*, BucketCount> LocalTails{};
  // Each undeclared text's entries, one per kind mask (type, variable,
  // function, variable or function).
  std::unordered_map<std::string_view, std::array<TSuggestionEntry, 4>> Asked;
};
