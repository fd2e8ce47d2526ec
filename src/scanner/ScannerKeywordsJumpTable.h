// Keyword recognition (the identifier handler is the checker's, in
// ScannerKeywordsJumpTable.cpp). A name's bytes are summed
// into an 8-bit hash; the hash indexes KeywordTable, whose few occupied
// entries compare the name with their keywords. The table is built at
// compile time from the keywords of scanner/LanguageFacts.h. Both are worked out once per
// distinct name, when the name table first meets it (scanner/Names.h); every
// identifier token then takes its kind and hash (CurrentToken.Hash, for the
// symbol tables) from its entry.
#pragma once

#include <array>
#include <cstdint>

#include "scanner/Tokens.h"

// Answers the keyword's kind when the name is that keyword, else ttIdentifier.
using TKeywordCheck = TTokenKind (*)(const char* start, std::uint32_t length);

extern const std::array<TKeywordCheck, 256> KeywordTable;

// The lengths a keyword can have (checked against the keywords where the
// table is built).
inline constexpr std::uint32_t MinKeywordLength = 2;
inline constexpr std::uint32_t MaxKeywordLength = 11;

// The kind of a name: the keyword it is, or ttIdentifier. `hash` is the
// 8-bit sum of its bytes.
TTokenKind KeywordKind(const char* start, std::uint32_t length, std::uint8_t hash);

