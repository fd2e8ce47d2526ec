#include "scanner/ScannerKeywordsJumpTable.h"

#include <cstring>

#include "check/Checker.h"
#include "scanner/Names.h"
#include "scanner/Scanner.h"

namespace {

constexpr bool IsIdentifierChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

struct TIdentifierChars {
  bool Table[256];
  constexpr TIdentifierChars() : Table() {
    for (int c = 0; c < 256; ++c) Table[c] = IsIdentifierChar(static_cast<unsigned char>(c));
  }
};
constexpr TIdentifierChars IdentifierChars;

// Compares in groups of 4, 2 and 1 bytes; the lengths are already equal.
template <std::size_t N>
inline bool SameBytes(const char* text, const char (&keyword)[N]) {
  constexpr std::size_t length = N - 1;
  std::size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    std::uint32_t a, b;
    std::memcpy(&a, text + i, 4);
    std::memcpy(&b, keyword + i, 4);
    if (a != b) return false;
  }
  if (i + 2 <= length) {
    std::uint16_t a, b;
    std::memcpy(&a, text + i, 2);
    std::memcpy(&b, keyword + i, 2);
    if (a != b) return false;
    i += 2;
  }
  if (i < length && text[i] != keyword[i]) return false;
  return true;
}

template <std::size_t N>
inline bool Match(const char* start, std::uint32_t length, const char (&keyword)[N]) {
  return length == N - 1 && SameBytes(start, keyword);
}

#define KEYWORD_CHECK(name, text, kind) \
  TTokenKind name(const char* start, std::uint32_t length) { return Match(start, length, text) ? kind : ttIdentifier; }

KEYWORD_CHECK(CheckEndIf, "endif", ttEndIf)
KEYWORD_CHECK(CheckDebug, "debug", ttDebug)
KEYWORD_CHECK(CheckReturns, "returns", ttReturns)
KEYWORD_CHECK(CheckTakes, "takes", ttTakes)
KEYWORD_CHECK(CheckEndGlobals, "endglobals", ttEndGlobals)
KEYWORD_CHECK(CheckArray, "array", ttArray)
KEYWORD_CHECK(CheckAnd, "and", ttAnd)
KEYWORD_CHECK(CheckSet, "set", ttSet)
KEYWORD_CHECK(CheckNot, "not", ttNot)
KEYWORD_CHECK(CheckFunction, "function", ttFunction)
KEYWORD_CHECK(CheckConstant, "constant", ttConstant)
KEYWORD_CHECK(CheckExitWhen, "exitwhen", ttExitWhen)
KEYWORD_CHECK(CheckElseIf, "elseif", ttElseIf)
KEYWORD_CHECK(CheckNative, "native", ttNative)
KEYWORD_CHECK(CheckCall, "call", ttCall)
KEYWORD_CHECK(CheckEndFunction, "endfunction", ttEndFunction)
KEYWORD_CHECK(CheckReturn, "return", ttReturn)
KEYWORD_CHECK(CheckElse, "else", ttElse)
KEYWORD_CHECK(CheckThen, "then", ttThen)
KEYWORD_CHECK(CheckLoop, "loop", ttLoop)
KEYWORD_CHECK(CheckNull, "null", ttNull)
KEYWORD_CHECK(CheckTrue, "true", ttTrue)
KEYWORD_CHECK(CheckType, "type", ttType)
KEYWORD_CHECK(CheckIf, "if", ttIf)
KEYWORD_CHECK(CheckOr, "or", ttOr)
KEYWORD_CHECK(CheckGlobals, "globals", ttGlobals)
KEYWORD_CHECK(CheckEndLoop, "endloop", ttEndLoop)
KEYWORD_CHECK(CheckNothing, "nothing", ttNothing)
KEYWORD_CHECK(CheckExtends, "extends", ttExtends)

#undef KEYWORD_CHECK

// "false" and "local" share hash 11; they are checked in the order of their kinds.
TTokenKind CheckFalseLocal(const char* start, std::uint32_t length) {
  if (Match(start, length, "false")) return ttFalse;
  return Match(start, length, "local") ? ttLocal : ttIdentifier;
}

constexpr std::array<TKeywordCheck, 256> BuildKeywordTable() {
  std::array<TKeywordCheck, 256> t{};
  t[6] = CheckEndIf;
  t[7] = CheckDebug;
  t[11] = CheckFalseLocal;
  t[19] = CheckReturns;
  t[24] = CheckTakes;
  t[27] = CheckEndGlobals;
  t[31] = CheckArray;
  t[51] = CheckAnd;
  t[76] = CheckSet;
  t[81] = CheckNot;
  t[102] = CheckFunction;
  t[106] = CheckConstant;
  t[108] = CheckExitWhen;
  t[120] = CheckElseIf;
  t[135] = CheckNative;
  t[156] = CheckCall;
  t[157] = CheckEndFunction;
  t[160] = CheckReturn;
  t[169] = CheckElse;
  t[175] = CheckThen;
  t[186] = CheckLoop;
  t[187] = CheckNull;
  t[192] = CheckTrue;
  t[194] = CheckType;
  t[207] = CheckIf;
  t[225] = CheckOr;
  t[228] = CheckGlobals;
  t[241] = CheckEndLoop;
  t[247] = CheckNothing;
  t[251] = CheckExtends;
  return t;
}

}  // namespace

constinit const std::array<TKeywordCheck, 256> KeywordTable = BuildKeywordTable();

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
