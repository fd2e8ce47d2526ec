#include "scanner/ScannerKeywordsJumpTable.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "check/Checker.h"
#include "scanner/LanguageFacts.h"
#include "scanner/Names.h"
#include "scanner/Scanner.h"

namespace {

constexpr bool IsIdentifierChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Built at compile time, one flag per byte value. The flag for the zero byte is false, which stops
// HandleIdentifier's loop at the end of the text.
struct TIdentifierChars {
  bool Table[256];
  constexpr TIdentifierChars() : Table() {
    for (int c = 0; c < 256; ++c) Table[c] = IsIdentifierChar(static_cast<unsigned char>(c));
  }
};
constexpr TIdentifierChars IdentifierChars;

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
  // The limits are the lengths of "if" and "endfunction"; a longer keyword would need
  // MaxKeywordLength raised. Within them, "fi" also sums to 207 and reaches CheckIf, which answers
  // ttIdentifier.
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
void TChecker::HandleIdentifier() {
  const char* start = CurrentToken.Start;
  const char* p = Cursor + 1;
  while (IdentifierChars.Table[static_cast<unsigned char>(*p)]) ++p;
  Cursor = p;
  CurrentToken.End = p;
  auto length = static_cast<std::uint32_t>(p - start);
  // A name of up to 16 bytes (nearly every one) is read as the two words its
  // hash is made of, and its entry's text, inline and zero-padded, compared
  // with those words: one choice by length for both.
  static_assert(TName::InlineLength >= 16);
  const std::uint64_t state = NameHashKeys.Start + length;
  std::uint32_t fullHash;
  TName* name;
  if (length >= 8 && length <= 16) {
    const std::uint64_t left = LoadWord64(start), right = LoadWord64(p - 8);
    fullHash = FinishNameHash(state, left, right);
    name = Names.ProbeWith(length, fullHash, [&](const TName& entry) {
      return LoadWord64(entry.Bytes) == left && LoadWord64(entry.Bytes + length - 8) == right;
    });
  } else if (length >= 4 && length < 8) {
    const std::uint32_t left = LoadWord32(start), right = LoadWord32(p - 4);
    fullHash = FinishNameHash(state, left, right);
    name = Names.ProbeWith(length, fullHash, [&](const TName& entry) {
      return LoadWord32(entry.Bytes) == left && LoadWord32(entry.Bytes + length - 4) == right;
    });
  } else if (length < 4) {
    const std::uint64_t word = ShortNameWord(start, length);
    fullHash = FinishNameHash(state, word, 0);
    // The text's bytes, then the zero padding.
    const auto text = static_cast<std::uint32_t>(word & ((std::uint64_t{1} << (8 * length)) - 1));
    name = Names.ProbeWith(length, fullHash, [&](const TName& entry) { return LoadWord32(entry.Bytes) == text; });
  } else {
    fullHash = FullHashOf(start, length);
    name = Names.Probe(start, length, fullHash);
  }
  if (!name->Length) [[unlikely]]
    return TakeNewName(start, length, fullHash);
  TakeName(name);
}
