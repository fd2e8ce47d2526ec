// Sets of token kinds as bit masks, for the parse routines (the token
// tests and the common ways of recording a diagnostic are the checker's:
// Is, Accept, Expect, ReportAt, ReportAtSpan in check/Checker.h).
#pragma once

#include <cstdint>

#include "scanner/Tokens.h"

namespace parse {

// Every kind is below 64.
constexpr std::uint64_t Bit(TTokenKind kind) { return std::uint64_t{1} << kind; }
inline bool InSet(std::uint64_t set, TTokenKind kind) { return (set >> kind) & 1; }

}  // namespace parse
