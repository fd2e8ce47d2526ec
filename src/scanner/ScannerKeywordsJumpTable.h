// The identifier handler and keyword recognition. An identifier's bytes are
// summed into an 8-bit hash while it is read; the hash indexes KeywordTable,
// whose few occupied entries compare the identifier with their keyword. The
// hash stays in CurrentToken.Hash for the symbol tables.
#pragma once

#include <array>
#include <cstdint>

using TKeywordCheck = void (*)(const char* start, std::uint32_t length);

extern const std::array<TKeywordCheck, 256> KeywordTable;

inline constexpr std::uint32_t MinKeywordLength = 2;
inline constexpr std::uint32_t MaxKeywordLength = 11;

void HandleIdentifier();
