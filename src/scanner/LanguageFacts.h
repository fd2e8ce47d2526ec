// The facts of the language that more than one part of the system needs,
// written once: the keywords with their token kinds, the built-in types, and
// the name each kind of token goes by in the diagnostics. The scanner's
// keyword table is built from them at compile time
// (ScannerKeywordsJumpTable.cpp), the checker declares its built-in types
// from them (types/TypesUtils.cpp), and the language server's completion,
// rename and semantic tokens read them, as does the test that holds the
// editor grammar's keyword lists to them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scanner/Tokens.h"

struct TKeywordFact {
  std::string_view Text;
  TTokenKind Kind;
};

// Every keyword, in the order of their token kinds (ttGlobals to ttDebug).
inline constexpr TKeywordFact Keywords[] = {
    {"globals", ttGlobals},   {"endglobals", ttEndGlobals}, {"function", ttFunction}, {"endfunction", ttEndFunction},
    {"null", ttNull},         {"true", ttTrue},             {"false", ttFalse},       {"takes", ttTakes},
    {"returns", ttReturns},   {"nothing", ttNothing},       {"constant", ttConstant}, {"native", ttNative},
    {"type", ttType},         {"extends", ttExtends},       {"array", ttArray},       {"set", ttSet},
    {"call", ttCall},         {"and", ttAnd},               {"not", ttNot},           {"or", ttOr},
    {"return", ttReturn},     {"local", ttLocal},           {"if", ttIf},             {"endif", ttEndIf},
    {"then", ttThen},         {"else", ttElse},             {"elseif", ttElseIf},     {"loop", ttLoop},
    {"endloop", ttEndLoop},   {"exitwhen", ttExitWhen},     {"debug", ttDebug},
};
inline constexpr std::size_t KeywordCount = std::size(Keywords);

inline constexpr bool IsKeywordKind(TTokenKind kind) { return kind >= ttGlobals && kind <= ttDebug; }

// The text of a keyword's kind.
inline constexpr std::string_view KeywordText(TTokenKind kind) { return Keywords[kind - ttGlobals].Text; }

// The 8-bit sum of a text's bytes: the key of the keyword table and of the
// symbol tables' buckets (the name table keeps it on every entry).
inline constexpr std::uint8_t ByteSum(std::string_view text) {
  unsigned sum = 0;
  for (char c : text) sum += static_cast<unsigned char>(c);
  return static_cast<std::uint8_t>(sum);
}

// The keyword a text is, or ttIdentifier (by the table, for tools and tests;
// the scanner looks keywords up by their byte sum).
inline constexpr TTokenKind KeywordKindOf(std::string_view text) {
  for (const TKeywordFact& keyword : Keywords)
    if (keyword.Text == text) return keyword.Kind;
  return ttIdentifier;
}

inline constexpr std::size_t ShortestKeyword() {
  std::size_t shortest = SIZE_MAX;
  for (const TKeywordFact& keyword : Keywords) shortest = keyword.Text.size() < shortest ? keyword.Text.size() : shortest;
  return shortest;
}
inline constexpr std::size_t LongestKeyword() {
  std::size_t longest = 0;
  for (const TKeywordFact& keyword : Keywords) longest = keyword.Text.size() > longest ? keyword.Text.size() : longest;
  return longest;
}

// The built-in types, in the order of TBuiltinType from btHandle on
// (types/Scopes.h): the name each is declared and shown under, and whether a
// script writes it as a type name (the others are the types of constants
// and of `null`, and `nothing`, which is a keyword).
struct TBuiltinTypeFact {
  std::string_view Name;
  bool Named;
};
inline constexpr TBuiltinTypeFact BuiltinTypes[] = {
    {"handle", true},           {"string", true},           {"integer", true},          {"real", true},
    {"boolean", true},          {"code", true},             {"null", false},            {"string constant", false},
    {"integer constant", false}, {"real constant", false},  {"boolean constant", false}, {"code constant", false},
    {"nothing", false},
};

// The name of a built-in type by its TBuiltinType value (btHandle is 1).
inline constexpr const char* BuiltinTypeName(unsigned builtin) { return BuiltinTypes[builtin - 1].Name.data(); }

// Whether a script names a built-in type by this text.
inline constexpr bool IsBuiltinTypeName(std::string_view text) {
  for (const TBuiltinTypeFact& type : BuiltinTypes)
    if (type.Named && type.Name == text) return true;
  return false;
}

namespace language_facts {

// The names of the kinds that are not keywords, in the order of their kinds
// (ttNone to ttMultiply), then of the kinds after the keywords.
inline constexpr const char* OtherTokenNames[] = {
    "none", "expression", "newline", "end", "identifier", "number",
    "octal number", "floating point", "hex number", "raw id", "string", "colon",
    "comma", "semicolon", "opening curly bracket", "closing curly bracket",
    "opening parenthesis", "closing parenthesis", "opening square bracket",
    "closing square bracket", "assignment", "equal", "not equal", "less",
    "less or equal", "greater", "greater or equal", "addition", "subtraction",
    "division", "multiplication",
};
inline constexpr const char* TrailingTokenNames[] = {"comment", "invalid characters"};

inline constexpr std::array<const char*, TokenKindCount> BuildTokenKindNames() {
  std::array<const char*, TokenKindCount> names{};
  std::size_t i = 0;
  for (const char* name : OtherTokenNames) names[i++] = name;
  // A keyword's text is a literal: its data ends with a zero byte.
  for (const TKeywordFact& keyword : Keywords) names[i++] = keyword.Text.data();
  for (const char* name : TrailingTokenNames) names[i++] = name;
  return names;
}

}  // namespace language_facts

static_assert(std::size(language_facts::OtherTokenNames) == ttGlobals);
static_assert(std::size(language_facts::OtherTokenNames) + KeywordCount + std::size(language_facts::TrailingTokenNames) ==
              TokenKindCount);

// The name of each kind of token, as the diagnostics give it ("Expected
// 'endif', but found 'x' (identifier)").
inline constexpr std::array<const char*, TokenKindCount> TokenKindNames = language_facts::BuildTokenKindNames();

// The name of a kind; a value out of range (never produced) names "none".
inline constexpr const char* TokenKindName(unsigned kind) {
  return kind < TokenKindCount ? TokenKindNames[kind] : TokenKindNames[ttNone];
}

// What the table must hold for the scanner and the names table to read it.
namespace language_facts {

inline constexpr bool KeywordsAreInKindOrder() {
  for (std::size_t i = 0; i < KeywordCount; ++i)
    if (Keywords[i].Kind != static_cast<TTokenKind>(ttGlobals + i)) return false;
  return true;
}

inline constexpr bool KeywordsAreNames() {
  for (const TKeywordFact& keyword : Keywords) {
    if (keyword.Text.empty()) return false;
    for (char c : keyword.Text)
      if (c < 'a' || c > 'z') return false;
  }
  return true;
}

}  // namespace language_facts

static_assert(language_facts::KeywordsAreInKindOrder(), "Keywords must list the keyword kinds in order");
static_assert(KeywordCount == ttDebug - ttGlobals + 1);
static_assert(language_facts::KeywordsAreNames(), "a keyword is lower-case letters only");
