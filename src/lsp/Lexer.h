// A light reading of a script's text for the editor features that look at
// the text around the cursor (completion, signature help, folding, quick
// fixes): tokens with their places, keywords told apart from names, and
// comments, strings and raw ids kept whole so nothing inside them is taken
// for code. It never fails: any byte is some token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

enum class TLexKind : std::uint8_t { Name, Keyword, Number, String, RawId, Comment, Punctuation, LineBreak };

struct TLexToken {
  TLexKind Kind = TLexKind::Punctuation;
  std::size_t Start = 0;
  std::size_t Length = 0;
};

// The tokens of text[from, to), to the end of the token that holds `to`.
std::vector<TLexToken> Lex(std::string_view text, std::size_t from, std::size_t to);

bool IsKeyword(std::string_view word);
bool IsNameStart(char c);
bool IsNameChar(char c);
// Whether the word is a name the scripts may declare: a letter, then
// letters, digits and underscores, and no keyword.
bool IsDeclarableName(std::string_view word);

inline std::string_view TokenText(std::string_view text, const TLexToken& token) {
  return text.substr(token.Start, token.Length);
}
