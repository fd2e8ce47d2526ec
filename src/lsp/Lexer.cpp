/*
 * Splits script text into tokens in one forward pass, choosing a token's kind from its first byte
 * and, where that is not enough, the next one. Each branch moves the position on by at least one
 * byte, so the loop ends on any input. Spaces and tabs give no token, so neighbours need not
 * touch. Name bytes are ASCII only; a byte above 127 outside a string, raw id or comment is
 * punctuation.
 */
#include "lsp/Lexer.h"

#include <algorithm>
#include <array>

namespace {

// The size must match the list: a larger one would pad it with empty texts, and IsKeyword would
// then accept an empty word.
constexpr std::array<std::string_view, 31> Keywords = {
    "and",      "array",   "call",     "constant", "debug",       "else",    "elseif", "endfunction",
    "endglobals", "endif", "endloop",  "exitwhen", "extends",     "false",   "function", "globals",
    "if",       "local",   "loop",     "native",   "not",         "nothing", "null",   "or",
    "return",   "returns", "set",      "takes",    "then",        "true",    "type"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of a quoted text that starts at `at` (a string or a raw id): past
// its closing quote, or the end of the text. A backslash keeps the next
// byte in the text.
std::size_t QuotedEnd(std::string_view text, std::size_t at, char quote) {
  std::size_t i = at + 1;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      i += 2;
      continue;
    }
    // The position is past the byte before the byte is tested, so a closing quote is included,
    // while a raw id cut off by a line break steps back to leave the break as its own token.
    ++i;
    if (c == quote) return i;
    // A raw id never runs over a line; a string may.
    if (quote == '\'' && (c == '\n' || c == '\r')) return i - 1;
  }
  return i;
}

}  // namespace

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

bool IsKeyword(std::string_view word) {
  return std::find(Keywords.begin(), Keywords.end(), word) != Keywords.end();
}

bool IsDeclarableName(std::string_view word) {
  // IsNameStart is not used here because it also accepts an underscore: "_x" is lexed as a name
  // but cannot be declared.
  if (word.empty() || !((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= 'A' && word[0] <= 'Z'))) return false;
  if (!std::all_of(word.begin(), word.end(), IsNameChar)) return false;
  return !IsKeyword(word);
}

std::vector<TLexToken> Lex(std::string_view text, std::size_t from, std::size_t to) {
  std::vector<TLexToken> tokens;
  to = std::min(to, text.size());
  std::size_t i = std::min(from, text.size());
  while (i < to) {
    char c = text[i];
    std::size_t start = i;
    TLexKind kind = TLexKind::Punctuation;
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (c == '\n' || c == '\r') {
      i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      kind = TLexKind::LineBreak;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
      kind = TLexKind::Comment;
    } else if (c == '"' || c == '\'') {
      i = QuotedEnd(text, i, c);
      kind = c == '"' ? TLexKind::String : TLexKind::RawId;
    } else if (IsNameStart(c)) {
      while (i < text.size() && IsNameChar(text[i])) ++i;
      kind = IsKeyword(text.substr(start, i - start)) ? TLexKind::Keyword : TLexKind::Name;
    } else if (IsDigit(c) || c == '$' || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
      // Takes every name byte and dot that follows, so "0xFF", "$FF", "1.5" and ".5" are one token
      // each, and so is a malformed "12abc".
      ++i;
      while (i < text.size() && (IsNameChar(text[i]) || text[i] == '.')) ++i;
      kind = TLexKind::Number;
    } else {
      // Two-byte operators stay one token.
      bool pair = i + 1 < text.size() && text[i + 1] == '=' && (c == '=' || c == '!' || c == '<' || c == '>');
      i += pair ? 2 : 1;
    }
    tokens.push_back({kind, start, i - start});
  }
  return tokens;
}
