#include "scanner/TokenStream.h"

#include <algorithm>

#include "check/Checker.h"
#include "documents/Documents.h"

// A checker of the stream's own, used for its scanner and names table only.
struct TTokenStream::TState {
  TChecker Checker;
  TDocumentInfo* Document = nullptr;

  ~TState() {
    if (Document) Checker.FreeDocument(Document);
  }
};

TTokenStream::TTokenStream(std::string_view text, std::size_t from) : Text_(text), State_(std::make_unique<TState>()) {
  TChecker& checker = State_->Checker;
  checker.Streaming = true;
  State_->Document = checker.OpenDocument(text.data(), text.data() + text.size() + 1);
  Scanned_ = true;
  if (from > 0) Seek(from);
}

TTokenStream::~TTokenStream() = default;

void TTokenStream::Seek(std::size_t offset) {
  TChecker& checker = State_->Checker;
  const char* at = Text_.data() + std::min(offset, Text_.size());
  checker.Cursor = at;
  checker.CurrentToken.Kind = ttNone;
  checker.CurrentToken.Line = 0;
  checker.CurrentToken.LineStart = at;
  checker.NextToken();
  Scanned_ = true;
}

const TStreamToken& TTokenStream::Next() {
  TChecker& checker = State_->Checker;
  if (!Scanned_) checker.NextToken();
  Scanned_ = false;
  const TToken& token = checker.CurrentToken;
  // A line break's token spans from its line's start to the break: the
  // stream hands out the break's own bytes, which the cursor has passed.
  const char* start = token.Kind == ttNewLine ? token.End : token.Start;
  const char* end = token.Kind == ttNewLine ? checker.Cursor : token.End;
  Token_.Kind = token.Kind;
  Token_.Start = static_cast<std::size_t>(start - Text_.data());
  Token_.Length = static_cast<std::size_t>(end - start);
  return Token_;
}
