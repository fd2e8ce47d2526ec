// The checker's own scanner as a stream of tokens, for the tools that read a
// text without checking it (the language server's features, a formatter):
// every token with its place, comments and runs of bytes that start no
// token among them, keywords told from names exactly as the checker tells
// them. Nothing is recorded: no diagnostic, no suppression, no declaration.
// Between two tokens there are only blanks (and, before a ttEnd, nothing).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "scanner/Tokens.h"

struct TStreamToken {
  TTokenKind Kind = ttNone;
  std::size_t Start = 0;   // byte offset in the text
  std::size_t Length = 0;  // a line break's token holds its bytes (CR, LF or both)
};

class TTokenStream {
 public:
  // Reads `text` from `from` on. The byte after the text must be a zero
  // byte (a std::string's is), and the text must stay as it is while the
  // stream reads it; reading ends at the first zero byte.
  explicit TTokenStream(std::string_view text, std::size_t from = 0);
  ~TTokenStream();
  TTokenStream(const TTokenStream&) = delete;
  TTokenStream& operator=(const TTokenStream&) = delete;

  // Goes on reading from `offset` (the start of a line, or a place between
  // two tokens).
  void Seek(std::size_t offset);
  // The next token; ttEnd at the end of the text, and again after it.
  const TStreamToken& Next();

  std::string_view Text(const TStreamToken& token) const { return Text_.substr(token.Start, token.Length); }
  std::string_view Text() const { return Text_; }

 private:
  struct TState;
  std::string_view Text_;
  std::unique_ptr<TState> State_;
  TStreamToken Token_;
  bool Scanned_ = false;  // the scanner's current token is not handed out yet
};
