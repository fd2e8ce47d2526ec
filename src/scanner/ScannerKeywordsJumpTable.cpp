#include "scanner/ScannerKeywordsJumpTable.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "check/Checker.h"
#include "scanner/ByteRuns.h"
#include "scanner/LevelHandlers.h"
#include "scanner/LanguageFacts.h"
#include "scanner/Names.h"
#include "scanner/Scanner.h"

namespace {

// Whether the text is the keyword Keywords[I]: the lengths first, then the
// bytes in groups of 4, 2 and 1, against the keyword's bytes known at
// compile time.
template <std::size_t I>
inline bool MatchKeyword(const char* text, std::uint32_t length) {
  constexpr std::string_view keyword = Keywords[I].Text;
  constexpr std::size_t n = keyword.size();
  if (length != n) return false;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t a, b;
    std::memcpy(&a, text + i, 4);
    std::memcpy(&b, keyword.data() + i, 4);
    if (a != b) return false;
  }
  if (i + 2 <= n) {
    std::uint16_t a, b;
    std::memcpy(&a, text + i, 2);
    std::memcpy(&b, keyword.data() + i, 2);
    if (a != b) return false;
    i += 2;
  }
  return i == n || text[i] == keyword[i];
}

// The keywords whose bytes sum to `sum`, in the order of their kinds.
constexpr std::size_t CountWithSum(std::uint8_t sum) {
  std::size_t count = 0;
  for (const TKeywordFact& keyword : Keywords) count += ByteSum(keyword.Text) == sum;
  return count;
}

template <std::uint8_t Sum>
constexpr std::array<std::size_t, CountWithSum(Sum)> KeywordsWithSum() {
  std::array<std::size_t, CountWithSum(Sum)> found{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < KeywordCount; ++i)
    if (ByteSum(Keywords[i].Text) == Sum) found[n++] = i;
  return found;
}

template <std::uint8_t Sum, std::size_t... J>
TTokenKind CheckKeywordsWithSum(const char* start, std::uint32_t length, std::index_sequence<J...>) {
  constexpr auto candidates = KeywordsWithSum<Sum>();
  TTokenKind kind = ttIdentifier;
  (void)((MatchKeyword<candidates[J]>(start, length) ? (kind = Keywords[candidates[J]].Kind, true) : false) || ...);
  return kind;
}

template <std::uint8_t Sum>
TTokenKind CheckSum(const char* start, std::uint32_t length) {
  return CheckKeywordsWithSum<Sum>(start, length, std::make_index_sequence<CountWithSum(Sum)>());
}

template <std::uint8_t Sum>
constexpr TKeywordCheck CheckOfSum() {
  if constexpr (CountWithSum(Sum) == 0)
    return nullptr;
  else
    return &CheckSum<Sum>;
}

template <std::size_t... Sum>
constexpr std::array<TKeywordCheck, 256> BuildKeywordTable(std::index_sequence<Sum...>) {
  return {{CheckOfSum<static_cast<std::uint8_t>(Sum)>()...}};
}

constexpr std::array<TKeywordCheck, 256> BuiltKeywordTable = BuildKeywordTable(std::make_index_sequence<256>());

// What the table relies on, checked where it is built: under each keyword's
// byte sum (the one the names table keeps on every entry) there is a check,
// under every other sum none; no two keywords have the same text; a lookup
// compares a name with at most two keywords; the lengths that can be
// keywords are those of the table.
constexpr bool ChecksUnderTheSums() {
  for (unsigned sum = 0; sum < 256; ++sum)
    if ((BuiltKeywordTable[sum] != nullptr) != (CountWithSum(static_cast<std::uint8_t>(sum)) > 0)) return false;
  return true;
}
constexpr bool TextsDiffer() {
  for (std::size_t i = 0; i < KeywordCount; ++i)
    for (std::size_t j = i + 1; j < KeywordCount; ++j)
      if (Keywords[i].Text == Keywords[j].Text) return false;
  return true;
}
constexpr bool AtMostTwoPerSum() {
  for (unsigned sum = 0; sum < 256; ++sum)
    if (CountWithSum(static_cast<std::uint8_t>(sum)) > 2) return false;
  return true;
}
static_assert(ChecksUnderTheSums());
static_assert(TextsDiffer(), "two keywords with the same text");
static_assert(AtMostTwoPerSum(), "more than two keywords share a byte sum: a lookup would compare more");
static_assert(MinKeywordLength == ShortestKeyword() && MaxKeywordLength == LongestKeyword());

}  // namespace

constinit const std::array<TKeywordCheck, 256> KeywordTable = BuiltKeywordTable;

TTokenKind KeywordKind(const char* start, std::uint32_t length, std::uint8_t hash) {
  if (length < MinKeywordLength || length > MaxKeywordLength) return ttIdentifier;
  TKeywordCheck check = KeywordTable[hash];
  return check ? check(start, length) : ttIdentifier;
}

inline void TChecker::TakeName(TName* name) {
  CurrentToken.Name = name;
  CurrentToken.Kind = name->Kind;
  CurrentToken.Hash = name->ByteSum;
}

// A text read for the first time, entered out of the way of the names met
// again: the common path then calls nothing and has fewer registers to save.
[[gnu::noinline]] void TChecker::TakeNewName(const char* start, std::uint32_t length, std::uint32_t fullHash) {
  TakeName(Names.Add(start, length, fullHash));
}

// The identifier's bytes are read once; its entry in the name table says
// whether it is a keyword and holds its hash, both settled (by KeywordKind)
// the first time the text was read.
template <class TRuns>
[[gnu::always_inline]] inline void TChecker::HandleIdentifier() {
  const char* start = CurrentToken.Start;
  // A name of up to 16 bytes (nearly every one) comes with its two
  // zero-padded words, which make its hash and are compared with the
  // entry's text, inline and zero-padded: no choice by length.
  static_assert(TName::InlineLength >= ShortNameLength);
  TShortNameWords words;
  const std::uint32_t length = TRuns::Identifier(start, RunLimit, words);
  Cursor = start + length;
  CurrentToken.End = Cursor;
  std::uint32_t fullHash;
  TName* name;
  if (length <= ShortNameLength) [[likely]] {
    fullHash = ShortNameHash(length, words);
    name = Names.ProbeWith(length, fullHash, [&](const TName& entry) {
      return LoadWord64(entry.Bytes) == words.Low && LoadWord64(entry.Bytes + 8) == words.High;
    });
  } else {
    fullHash = FullHashOf(start, length);
    name = Names.Probe(start, length, fullHash);
  }
  if (!name->Length) [[unlikely]]
    return TakeNewName(start, length, fullHash);
  TakeName(name);
}

VORLANE_SCALAR_AND_SSE2_HANDLERS(Identifier, HandleIdentifier)
